#pragma once

#include <QListView>
#include <QPointer>
#include <QTimer>

#include <string>

class PageLoader;
class PageThumbnailDelegate;
class PageThumbnailModel;
class ReaderSettings;

// The thumbnail column beside the page view: one captioned thumbnail per page, read at
// thumbnail size through the comic's page loader (the one the page view uses, so the
// archive is not opened again). It is a list over a model, so only the rows on screen
// are painted and only they and a few screens around them are read, whatever the page
// count. The current page (and the second page of a spread) carry a green border and
// are kept in view.
class PageBrowserView : public QListView {
    Q_OBJECT

public:
    explicit PageBrowserView(QWidget* parent = nullptr);
    ~PageBrowserView() override;

    // The options it follows: the background colour and the thumbnail size, at once
    // when they change; the page order when it lists the comic itself.
    void SetSettings(ReaderSettings& settings);
    // Remembers the comic; nothing is read until LoadComic.
    void SetComic(const char* path);
    // Reads through this loader (not owned) instead of one of its own.
    void SetLoader(PageLoader* loader);
    // Lists the pages once, as soon as the comic is listed; later calls do nothing.
    void LoadComic();
    // Thumbnails asked for and not yet delivered.
    int PendingThumbnails() const;
    // Right to left the column lists the pages in reverse, the last one on top.
    void SetRightToLeft(bool on);
    bool RightToLeft() const;
    // page is zero-based; pages outside the comic only clear the borders.
    void SelectPage(int page, bool secondVisible);
    void EnsureSelectedVisibility();

    PageThumbnailModel* Model() const { return _model; }
    PageThumbnailDelegate* Delegate() const { return _delegate; }

signals:
    // A thumbnail was clicked; page is zero-based.
    void PageSelected(int page);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyBackgroundColor(const char* color);
    void ThumbnailSizeChanged(int size);
    void ApplyThumbnailBox();
    void UpdateVisibleRows();
    int RowNear(int y, int step) const;
    void EnsureRowVisible(int row);

    PageThumbnailModel* _model;
    PageThumbnailDelegate* _delegate;
    bool _loaded = false;
    std::string _path;
    ReaderSettings* _settings = nullptr;
    QMetaObject::Connection _settingsConnection;
    int _thumbnailSize;
    QPointer<PageLoader> _loader;
    int _selected = -1;
    int _selectedSecond = -1;
    // Scrolling and resizing settle into one look at the visible rows.
    QTimer _visibleRowsTimer;
};
