#pragma once

#include <QMenu>
#include <QStringList>

#include <string>

class QSignalMapper;

// The ten comics opened last, newest first, kept in the settings store.
class RecentComicMenu : public QMenu {
    Q_OBJECT
public:
    static const int MaximumComics = 10;

    explicit RecentComicMenu(QWidget* parent);

    void AddComic(std::string path);
    const QStringList& RecentComics() const { return _recentComics; }

signals:
    void RecentClicked(std::string path);

private slots:
    void Triggered(const QString& path);

private:
    void BuildRecentMenu();
    void StoreRecentComics() const;

    QStringList _recentComics;
    QSignalMapper* _mapper;
};
