#pragma once

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <utility>

class PreviewLabel;
class ReaderSettings;

// The cover of the comic selected in the library tree, read in the background at
// the standard thumbnail size that fills the label in device pixels, and the page
// counts that covers tell on the way.
class LibraryCoverPreview : public QObject {
    Q_OBJECT
public:
    // Covers are the first page in the page order of `settings`.
    LibraryCoverPreview(PreviewLabel* label, QString noPreviewText, const ReaderSettings& settings,
                        QObject* parent = nullptr);
    ~LibraryCoverPreview() override;

    // A placeholder at once, then the comic's cover, unless another came first.
    void Show(const QString& path);
    // "No Preview", and any cover still on its way is dropped.
    void ShowNothing();
    // Reads the page counts of comics (opened before) through their covers.
    void CountPages(const QStringList& paths);
    const QHash<QString, int>& PageCounts() const { return _pageCounts; }
    // The standard cover size the label needs now.
    int CoverSize() const;

signals:
    void PagesCounted(const QString& path, int pages);

private:
    using PageCount = std::pair<QString, int>;
    void Record(const QString& path, int pages);

    PreviewLabel* _label;
    QString _noPreviewText;
    const ReaderSettings& _settings;
    QHash<QString, int> _pageCounts;
    // The newest cover asked for; older requests still queued skip their work.
    std::shared_ptr<std::atomic<int>> _request = std::make_shared<std::atomic<int>>(0);
    QList<QFutureWatcher<PageCount>*> _passes;
};
