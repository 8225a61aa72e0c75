#pragma once

#include "ComicImageReader.h"

#include <QScrollArea>

#include <boost/signals2/connection.hpp>

#include <deque>
#include <map>
#include <string>

class DescribedPreviewLabel;
class QImage;

// The thumbnail column beside the page view: one captioned thumbnail per page,
// read one at a time in page order by a background reader. The current page (and
// the second page of a spread) carry a green border and are kept in view.
class BrowserContent : public QScrollArea {
    Q_OBJECT

public:
    explicit BrowserContent(QWidget* parent = nullptr);
    ~BrowserContent() override;

    // Remembers the comic; nothing is read until LoadComic.
    void SetComic(const char* path);
    // Builds the thumbnail list once; later calls do nothing.
    void LoadComic();
    // page is zero-based; pages outside the comic only clear the borders.
    void SelectPage(int page, bool secondVisible);
    void EnsureSelectedVisibility();
    // runningCount: queue entries that existed before the caller added its own;
    // when not 0 a read is already under way and nothing happens.
    void RunLoadQueue(int runningCount);

    static const char* const _previewDataNameText;
    static const char* const _previewDataNamePage;
    static const char* const _previewDataNameFile;

public slots:
    void ImageReader(ComicImageReader* reader, bool success, QImage* map);
    void PreviewClicked(DescribedPreviewLabel* label);

signals:
    // A thumbnail was clicked; page is zero-based.
    void PageSelected(int page);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct LoadRequest {
        std::string path;
        std::string file;
        DescribedPreviewLabel* label;
    };

    void ApplyBackgroundColor(const char* color);
    void ThumbnailSizeChanged(int size);

    QWidget* _content;
    std::map<int, DescribedPreviewLabel*> _labels;
    DescribedPreviewLabel* _selected = nullptr;
    DescribedPreviewLabel* _selectedSecond = nullptr;
    std::deque<LoadRequest> _loadQueue;
    bool _loaded = false;
    std::string _path;
    boost::signals2::scoped_connection _colorConnection;
    boost::signals2::scoped_connection _sizeConnection;
    int _thumbnailSize;
    // The reader of the front queue entry; handed to ComicImageReader::Dispose
    // when the browser goes away mid-read.
    ComicImageReaderPointer _reader;
};
