#pragma once

#include <QImage>
#include <QPointer>
#include <QScrollArea>

#include <boost/signals2/connection.hpp>

#include <deque>
#include <map>
#include <string>

class DescribedPreviewLabel;
class PageLoader;

// The thumbnail column beside the page view: one captioned thumbnail per page, read
// at thumbnail size in page order through the comic's page loader (the one the page
// view uses, so the archive is not opened again). The current page (and the second
// page of a spread) carry a green border and are kept in view.
class BrowserContent : public QScrollArea {
    Q_OBJECT

public:
    explicit BrowserContent(QWidget* parent = nullptr);
    ~BrowserContent() override;

    // Remembers the comic; nothing is read until LoadComic.
    void SetComic(const char* path);
    // Reads through this loader (not owned) instead of one of its own.
    void SetLoader(PageLoader* loader);
    // Builds the thumbnail list once, as soon as the comic is listed; later calls do nothing.
    void LoadComic();
    // Thumbnails asked for and not yet delivered.
    int PendingThumbnails() const { return _pendingThumbnails; }
    // Right to left the column lists the pages in reverse, the last one on top.
    void SetRightToLeft(bool on);
    bool RightToLeft() const { return _rightToLeft; }
    // page is zero-based; pages outside the comic only clear the borders.
    void SelectPage(int page, bool secondVisible);
    void EnsureSelectedVisibility();

    static const char* const _previewDataNameText;
    static const char* const _previewDataNamePage;
    static const char* const _previewDataNameFile;

public slots:
    void PreviewClicked(DescribedPreviewLabel* label);

signals:
    // A thumbnail was clicked; page is zero-based.
    void PageSelected(int page);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyBackgroundColor(const char* color);
    void ThumbnailSizeChanged(int size);
    void BuildList();
    void PlaceLabels();
    void RequestThumbnails();
    void ThumbnailArrived(int page, const QImage& image);

    QWidget* _content;
    std::map<int, DescribedPreviewLabel*> _labels;
    DescribedPreviewLabel* _selected = nullptr;
    DescribedPreviewLabel* _selectedSecond = nullptr;
    bool _loaded = false;
    std::string _path;
    boost::signals2::scoped_connection _colorConnection;
    boost::signals2::scoped_connection _sizeConnection;
    int _thumbnailSize;
    QPointer<PageLoader> _loader;
    int _pendingThumbnails = 0;
    bool _rightToLeft = false;
};
