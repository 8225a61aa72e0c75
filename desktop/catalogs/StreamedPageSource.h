#pragma once

#include "CatalogFeed.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

class CatalogClient;

// The pages of a comic a catalog streams one at a time: page N is fetched at the
// width it is shown at, with the next pages read ahead, so reading starts before any
// download would have ended.
class StreamedPageSource : public QObject {
    Q_OBJECT
public:
    StreamedPageSource(CatalogClient* client, const Velloran::CatalogPageStream& stream, int readAhead = 2,
                       QObject* parent = nullptr);

    int PageCount() const { return _stream.pageCount; }
    // Asks for the zero-based page at least `width` pixels wide where the server has
    // it. PageReady or PageFailed follows, at once for a page already here. Requests
    // for pages far from this one are dropped.
    void RequestPage(int index, int width);

    // Widths are asked in steps, so a small change of the window reuses the pages held.
    static int WidthStep(int width);

signals:
    void PageReady(int index, const QImage& image);
    void PageFailed(int index, const QString& message);

private:
    void Fetch(int index, int width, bool wanted);
    void Received(int request, const QImage& image);
    void Refused(int request, const QString& message);

    struct Pending {
        int index = 0;
        int width = 0;
        bool wanted = false; // asked for, not only read ahead
    };
    struct Held {
        QImage image;
        int width = 0;
    };

    CatalogClient* _client;
    Velloran::CatalogPageStream _stream;
    int _readAhead;
    QHash<int, Pending> _pending; // by request
    QHash<int, Held> _held;       // by page
};
