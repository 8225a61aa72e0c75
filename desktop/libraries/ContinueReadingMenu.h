#pragma once

#include <QImage>
#include <QMenu>
#include <QString>
#include <QTimer>

#include <vector>

template <typename T>
class QFutureWatcher;
class ReaderSettings;

// "Continue Reading": the comics opened and not finished, the one read last first,
// with their covers. Everything comes from the library index, read on a worker (no
// look-up per comic, covers found by the key the index keeps); the list follows each
// page the reader remembers, a moment later.
class ContinueReadingMenu : public QMenu {
    Q_OBJECT
public:
    static constexpr int Limit = 15;

    struct Entry {
        QString path;
        QString name;
        int page = 0;  // remembered, from 0
        int pages = 0; // 0: not known
        QImage cover;  // null when the cache has none
    };

    explicit ContinueReadingMenu(const ReaderSettings& settings, QWidget* parent = nullptr);
    ~ContinueReadingMenu() override;

    // Reads the list again in the background; a read asked for while one runs follows it.
    void Refresh();
    bool IsRefreshing() const { return _reading != nullptr; }

signals:
    void ComicChosen(const QString& path);

private:
    void Show(const std::vector<Entry>& entries);

    const ReaderSettings& _settings;
    QFutureWatcher<std::vector<Entry>>* _reading = nullptr;
    bool _again = false;
    QTimer _settle;
};
