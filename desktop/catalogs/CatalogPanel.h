#pragma once

#include "CatalogClient.h"
#include "CatalogFeed.h"
#include "CatalogList.h"
#include "CatalogReader.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <vector>

class CatalogCovers;
class CatalogCredentials;
class CatalogEntryModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QTimer;
class QToolButton;
class ReaderSettings;

// The catalogs panel, a tab beside the libraries: the catalogs the reader added (kept
// in the settings file, their passwords in the desktop's secret store), the feed being
// browsed with its next pages fetched as the list scrolls, its facets and its search,
// and the entries with their covers. Navigation entries lead to their feed; comics open
// in a tab or are saved to a library. What went wrong shows in one line under the list.
class CatalogPanel : public QWidget {
    Q_OBJECT
public:
    // Comics are listed in the page order of `settings` and saved to its libraries.
    CatalogPanel(const ReaderSettings& settings, CatalogReader::ShowComic show, QWidget* parent = nullptr,
                 const CatalogClient::Options& options = CatalogClient::Options());
    ~CatalogPanel() override;

    // An address given to the program: a comic file opens, any other is browsed here.
    void OpenAddress(const QUrl& address);
    // Browses a feed without adding its catalog.
    void Browse(const QUrl& feed);

    CatalogEntryModel* Model() const { return _model; }
    QListView* List() const { return _list; }
    // Opens the panel's comics; knows those it showed, and brings back a last run's.
    CatalogReader* Reader() const { return _reader; }
    QString Message() const;
    // Whether a feed, a next page or the catalogs are still on their way.
    bool IsBusy() const;
    const std::vector<Velloran::CatalogSource>& Catalogs() const { return _catalogs; }

    // Adds a catalog after asking its name, address and (optionally) user and password.
    void AddCatalog();
    void RemoveCatalog();
    void OpenSelected();
    void SaveSelected();
    void Search(const QString& terms);

signals:
    // The panel has something to show: whoever holds it brings it forward.
    void WantsAttention();
    void CatalogsChanged();

private:
    void BuildInterface();
    void LoadCatalogs();
    void ShowCatalogs(const std::vector<Velloran::CatalogSource>& catalogs);
    void ChangeCatalogs(std::function<std::string(std::vector<Velloran::CatalogSource>&)> change);
    void CatalogChosen(int index);
    void Fetch(const QUrl& address, bool remember);
    void Back();
    void FeedArrived(int request, const std::shared_ptr<const Velloran::CatalogFeed>& feed);
    // Covers wanted for rows scrolled out of view are no longer fetched.
    void ShownRowsChanged();
    void ComicInstead(int request, Velloran::ComicMediaKind kind, const QString& fileName);
    void RequestFailed(int request, const QString& message);
    void Activated(const QModelIndex& index);
    void FacetChosen(int index);
    void MoreWanted();
    void ShowMessage(const QString& text);
    void AskCredentials(const QUrl& catalog);
    const Velloran::CatalogEntry* Selected() const;
    void UpdateButtons();

    CatalogClient* _client;
    CatalogCovers* _covers;
    CatalogEntryModel* _model;
    CatalogReader* _reader;
    CatalogCredentials* _credentials;
    std::vector<Velloran::CatalogSource> _catalogs;
    bool _loadingCatalogs = false;

    QComboBox* _catalogBox = nullptr;
    QToolButton* _addButton = nullptr;
    QToolButton* _removeButton = nullptr;
    QToolButton* _backButton = nullptr;
    QLabel* _title = nullptr;
    QLineEdit* _search = nullptr;
    QComboBox* _facets = nullptr;
    QListView* _list = nullptr;
    QLabel* _message = nullptr;
    QTimer* _shownRowsTimer = nullptr;
    QToolButton* _openButton = nullptr;
    QToolButton* _saveButton = nullptr;

    Velloran::CatalogFeed _feed; // without its entries: address, search and facets
    QStringList _history;        // feeds before this one
    int _feedRequest = -1;
    int _moreRequest = -1;
    bool _rememberFeed = false;
    QUrl _asked; // the feed being fetched
    QUrl _credentialsAsked; // a catalog whose password was asked once already
};
