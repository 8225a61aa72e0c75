/*
 * Turns catalog requests into a browsable list: choosing a catalog, an entry, a facet or a search
 * starts a numbered request on the client, and the answer comes back later by signal with that
 * number. `_feedRequest` holds the number of the feed asked for and `_moreRequest` that of its
 * next page; -1 means none is running, and answers with other numbers are dropped. The feed on
 * screen stays until the new one arrives, and only then may its address enter the history. The
 * list of catalogs is read and written on a worker thread, and the box is rebuilt from what comes
 * back.
 */
#include "CatalogPanel.h"

#include "common/LibraryMessages.h"

#include "CatalogCovers.h"
#include "CatalogCredentials.h"
#include "CatalogEntryDelegate.h"
#include "CatalogEntryModel.h"
#include "CatalogSettings.h"
#include "common/UserDialogs.h"
#include "common/WorkerPool.h"

#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>

using Velloran::CatalogSource;

namespace {

// Loading and changing share this pool, so a load queued first has read the file before a later
// change writes it.
QThreadPool* SettingsPool() {
    // One at a time, so changes reach the file in the order they were made.
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

QToolButton* Button(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(name);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// Members are initialised in the order the header declares them: `_client` must exist before
// `_covers` and `_reader`, and `_covers` before `_model`, since each is passed to the constructors
// that follow.
CatalogPanel::CatalogPanel(const ReaderSettings& settings, CatalogReader::ShowComic show, QWidget* parent,
                           const CatalogClient::Options& options)
    : QWidget(parent), _client(new CatalogClient(options, this)),
      _covers(new CatalogCovers(_client, options.cacheFolder + QStringLiteral("/covers"), CatalogEntryModel::CoverSize, this)),
      _model(new CatalogEntryModel(_covers, this)), _reader(new CatalogReader(_client, settings, std::move(show), this)),
      _credentials(new CatalogCredentials(this)) {
    setObjectName(QStringLiteral("catalogPanel"));
    BuildInterface();
    connect(_client, &CatalogClient::FeedReady, this, &CatalogPanel::FeedArrived);
    // The reader listens to the same signal for its downloads. Both sides compare the request
    // number with their own, so a failed download does not change the feed's state and a failed
    // feed does not reach the download dialog.
    connect(_client, &CatalogClient::Failed, this, &CatalogPanel::RequestFailed);
    connect(_client, &CatalogClient::ComicInstead, this, &CatalogPanel::ComicInstead);
    connect(_model, &CatalogEntryModel::MoreWanted, this, &CatalogPanel::MoreWanted);
    connect(_reader, &CatalogReader::Message, this, &CatalogPanel::ShowMessage);
    connect(_credentials, &CatalogCredentials::Loaded, this,
            [this](const QUrl& catalog, const QString& user, const QString& password) {
                _client->SetCredentials(catalog, user, password);
            });
    LoadCatalogs();
}

CatalogPanel::~CatalogPanel() = default;

void CatalogPanel::BuildInterface() {
    _catalogBox = new QComboBox(this);
    _catalogBox->setObjectName(QStringLiteral("catalogBox"));
    _catalogBox->setPlaceholderText(tr("No catalog added"));
    _addButton = Button(tr("Add\u2026"), QStringLiteral("addCatalog"), this);
    _addButton->setToolTip(tr("Add a catalog by its name and address"));
    _removeButton = Button(tr("Remove"), QStringLiteral("removeCatalog"), this);
    auto* catalogRow = new QHBoxLayout;
    catalogRow->addWidget(_catalogBox, 1);
    catalogRow->addWidget(_addButton);
    catalogRow->addWidget(_removeButton);

    _backButton = Button(tr("Back"), QStringLiteral("catalogBack"), this);
    _backButton->setArrowType(Qt::LeftArrow);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("catalogTitle"));
    _title->setTextFormat(Qt::PlainText);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(_backButton);
    titleRow->addWidget(_title, 1);

    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("catalogSearch"));
    _search->setPlaceholderText(tr("Search this catalog"));
    _search->setClearButtonEnabled(true);
    _facets = new QComboBox(this);
    _facets->setObjectName(QStringLiteral("catalogFacets"));
    _facets->hide();

    _list = new QListView(this);
    _list->setObjectName(QStringLiteral("catalogEntries"));
    _list->setModel(_model);
    _list->setItemDelegate(new CatalogEntryDelegate(_list));
    // Multiplying before dividing keeps the whole-number result close: a CoverSize of 100 gives 66
    // by 100, where 2 / 3 on its own would be 0.
    _list->setIconSize(QSize(CatalogEntryModel::CoverSize * 2 / 3, CatalogEntryModel::CoverSize));
    // Rows of one height let the view lay out thousands of entries without asking each.
    _list->setUniformItemSizes(true);
    _list->setAlternatingRowColors(true);
    _list->setSpacing(1);
    _list->setWordWrap(true);
    _list->setTextElideMode(Qt::ElideRight);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("catalogMessage"));
    _message->setWordWrap(true);
    _message->setTextFormat(Qt::PlainText);
    _message->hide();

    _openButton = Button(tr("Open"), QStringLiteral("openEntry"), this);
    _saveButton = Button(tr("Save to Library\u2026"), QStringLiteral("saveEntry"), this);
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(_openButton);
    entryRow->addWidget(_saveButton);
    entryRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(catalogRow);
    layout->addLayout(titleRow);
    layout->addWidget(_search);
    layout->addWidget(_facets);
    layout->addWidget(_list, 1);
    layout->addWidget(_message);
    layout->addLayout(entryRow);

    connect(_addButton, &QToolButton::clicked, this, &CatalogPanel::AddCatalog);
    connect(_removeButton, &QToolButton::clicked, this, &CatalogPanel::RemoveCatalog);
    connect(_backButton, &QToolButton::clicked, this, &CatalogPanel::Back);
    // `activated` fires only for a choice made by the user, so rebuilding a box or setting its
    // index in code starts no request. The same holds for the facets below.
    connect(_catalogBox, qOverload<int>(&QComboBox::activated), this, &CatalogPanel::CatalogChosen);
    connect(_search, &QLineEdit::returnPressed, this, [this] { Search(_search->text()); });
    connect(_facets, qOverload<int>(&QComboBox::activated), this, &CatalogPanel::FacetChosen);
    connect(_list, &QListView::activated, this, &CatalogPanel::Activated);
    // Looked at now and then while the list scrolls, not at every step of it.
    _shownRowsTimer = new QTimer(this);
    _shownRowsTimer->setObjectName(QStringLiteral("shownRowsTimer"));
    _shownRowsTimer->setSingleShot(true);
    _shownRowsTimer->setInterval(30);
    connect(_shownRowsTimer, &QTimer::timeout, this, &CatalogPanel::ShownRowsChanged);
    // A running timer is left alone rather than restarted, so a long scroll is still looked at
    // about every 30 ms; restarting it at each step would put the check off until scrolling stops.
    const auto shownRowsMoved = [this] {
        if (!_shownRowsTimer->isActive())
            _shownRowsTimer->start();
    };
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, shownRowsMoved);
    connect(_model, &CatalogEntryModel::modelReset, this, shownRowsMoved);
    connect(_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &CatalogPanel::UpdateButtons);
    connect(_openButton, &QToolButton::clicked, this, &CatalogPanel::OpenSelected);
    connect(_saveButton, &QToolButton::clicked, this, &CatalogPanel::SaveSelected);
    UpdateButtons();
}

QString CatalogPanel::Message() const { return _message->text(); }

bool CatalogPanel::IsBusy() const { return _feedRequest >= 0 || _moreRequest >= 0 || _loadingCatalogs; }

void CatalogPanel::ShowMessage(const QString& text) {
    _message->setText(text);
    _message->setVisible(!text.isEmpty());
}

// The result comes through a watcher that lives on the panel's thread, so the widgets are touched
// there and not on the worker. The watcher is a child of the panel: if the panel goes first, the
// slot does not run.
void CatalogPanel::LoadCatalogs() {
    _loadingCatalogs = true;
    auto* watcher = new QFutureWatcher<std::vector<CatalogSource>>(this);
    connect(watcher, &QFutureWatcher<std::vector<CatalogSource>>::finished, this, [this, watcher] {
        _loadingCatalogs = false;
        ShowCatalogs(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(SettingsPool(), [] { return CatalogSettings::Load(); }));
}

void CatalogPanel::ShowCatalogs(const std::vector<CatalogSource>& catalogs) {
    const QString current = _catalogBox->currentText();
    _catalogs = catalogs;
    _catalogBox->clear();
    for (const CatalogSource& catalog : _catalogs)
        _catalogBox->addItem(QString::fromStdString(catalog.name), QString::fromStdString(catalog.address));
    _catalogBox->setCurrentIndex(_catalogBox->findText(current));
    _removeButton->setEnabled(!_catalogs.empty());
    emit CatalogsChanged();
}

// `change` runs on the worker thread, so callers capture copies and no widgets. The text it
// returns names a problem and is empty when there is none. The call itself returns before the file
// is written.
void CatalogPanel::ChangeCatalogs(std::function<std::string(std::vector<CatalogSource>&)> change) {
    _loadingCatalogs = true;
    struct Changed {
        QString problem;
        std::vector<CatalogSource> catalogs;
    };
    auto* watcher = new QFutureWatcher<Changed>(this);
    connect(watcher, &QFutureWatcher<Changed>::finished, this, [this, watcher] {
        const Changed changed = watcher->result();
        watcher->deleteLater();
        _loadingCatalogs = false;
        ShowCatalogs(changed.catalogs);
        // Comes last because `ShowCatalogs` emits `CatalogsChanged`, which may start a fetch, and
        // `Fetch` clears the message line.
        ShowMessage(changed.problem);
    });
    watcher->setFuture(QtConcurrent::run(SettingsPool(), [change] {
        Changed changed;
        changed.problem = CatalogSettings::Change(change, &changed.catalogs);
        return changed;
    }));
}

void CatalogPanel::AddCatalog() {
    UserDialogs::TextRequest request;
    request.parent = this;
    request.title = tr("Add Catalog");
    request.label = tr("Name of the catalog:");
    QString name;
    if (!UserDialogs::GetText(request, &name) || name.trimmed().isEmpty())
        return;
    request.label = tr("Address of its catalog feed (http:// or https://):");
    QString address;
    if (!UserDialogs::GetText(request, &address) || address.trimmed().isEmpty())
        return;
    QUrl url = QUrl::fromUserInput(address.trimmed());
    // A user and password typed into the address go to the secret store, not the file.
    if (!url.userName().isEmpty()) {
        _credentials->Store(url, url.userName(), url.password());
        _client->SetCredentials(url, url.userName(), url.password());
        url = url.adjusted(QUrl::RemoveUserInfo);
    }
    const std::string newName = name.trimmed().toStdString();
    const std::string newAddress = url.toString().toStdString();
    ChangeCatalogs([newName, newAddress](std::vector<CatalogSource>& catalogs) {
        return Velloran::CatalogList::Add(catalogs, newName, newAddress);
    });
    // The change is still under way here, so the new name is not in the box yet. This waits for
    // the next `CatalogsChanged`, finds the name and opens it. Setting the index does not emit
    // `activated`, hence the direct call of `CatalogChosen`. If no entry has that name, the index
    // is -1 and nothing opens.
    connect(this, &CatalogPanel::CatalogsChanged, this, [this, name = name.trimmed()] {
        const int index = _catalogBox->findText(name);
        if (index >= 0) {
            _catalogBox->setCurrentIndex(index);
            CatalogChosen(index);
        }
    }, Qt::SingleShotConnection);
}

void CatalogPanel::RemoveCatalog() {
    const int index = _catalogBox->currentIndex();
    if (index < 0)
        return;
    const std::string name = _catalogBox->itemText(index).toStdString();
    _credentials->Forget(QUrl(_catalogBox->itemData(index).toString()));
    ChangeCatalogs([name](std::vector<CatalogSource>& catalogs) {
        Velloran::CatalogList::Remove(catalogs, name);
        return std::string();
    });
}

// A catalog's root starts a new trail. The history is emptied and the fetch does not remember the
// feed on screen, otherwise Back would lead into the catalog just left.
void CatalogPanel::CatalogChosen(int index) {
    if (index < 0)
        return;
    const QUrl root(_catalogBox->itemData(index).toString());
    _history.clear();
    // The stored password is offered once the server asks; it is loaded meanwhile.
    _credentials->Load(root);
    Fetch(root, false);
}

void CatalogPanel::OpenAddress(const QUrl& address) {
    emit WantsAttention();
    if (CatalogReader::KindOfAddress(address) != Velloran::ComicMediaKind::Unknown)
        _reader->OpenAddress(address);
    else
        Browse(address);
}

void CatalogPanel::Browse(const QUrl& feed) {
    _history.clear();
    _credentials->Load(feed);
    Fetch(feed, false);
}

// `remember` is only noted here; `FeedArrived` acts on it, so a failed fetch adds nothing to the
// history. The next page of the old feed is canceled and its number cleared as well, since its
// entries would otherwise be appended to the wrong feed.
void CatalogPanel::Fetch(const QUrl& address, bool remember) {
    if (_feedRequest >= 0)
        _client->Cancel(_feedRequest);
    if (_moreRequest >= 0)
        _client->Cancel(_moreRequest);
    _moreRequest = -1;
    _rememberFeed = remember;
    _asked = address;
    _feedRequest = _client->FetchFeed(address);
    _title->setText(tr("Loading\u2026"));
    ShowMessage(QString());
}

void CatalogPanel::Back() {
    if (_history.isEmpty())
        return;
    const QUrl previous(_history.takeLast());
    Fetch(previous, false);
}

// One slot serves both requests. A next page is appended and leaves the title, facets and history
// alone, while a new feed replaces the entries and all that the panel shows about them.
void CatalogPanel::FeedArrived(int request, const std::shared_ptr<const Velloran::CatalogFeed>& arrived) {
    const Velloran::CatalogFeed& feed = *arrived;
    if (request == _moreRequest) {
        _moreRequest = -1;
        _model->Append(arrived);
        ShowMessage(LibraryMessages::Translate(feed.error.c_str()));
        return;
    }
    if (request != _feedRequest)
        return;
    _feedRequest = -1;
    // `_feed` still describes the feed being left, so its address has to be taken before `_feed`
    // is overwritten below. It is empty before the first feed has arrived, when there is nothing
    // to go back to.
    if (_rememberFeed && !_feed.address.empty())
        _history.append(QString::fromStdString(_feed.address));
    _model->Reset(arrived);
    // What the panel keeps of the feed, without another copy of its entries.
    _feed = Velloran::CatalogFeed();
    _feed.address = feed.address;
    _feed.title = feed.title;
    _feed.facets = feed.facets;
    _feed.nextHref = feed.nextHref;
    _feed.searchDescriptionHref = feed.searchDescriptionHref;
    _feed.searchTemplate = feed.searchTemplate;
    _title->setText(QString::fromStdString(feed.title));
    _search->setEnabled(!feed.searchTemplate.empty() || !feed.searchDescriptionHref.empty());
    _facets->clear();
    for (const Velloran::CatalogFacet& facet : feed.facets) {
        // A facet of group Language titled French with a count of 12 reads "Language: French
        // (12)"; without a group only the title is shown, and a negative count adds no number.
        QString text = QString::fromStdString(facet.group.empty() ? facet.title : facet.group + ": " + facet.title);
        if (facet.count >= 0)
            text += QStringLiteral(" (%1)").arg(facet.count);
        _facets->addItem(text, QString::fromStdString(facet.href));
        if (facet.active)
            _facets->setCurrentIndex(_facets->count() - 1);
    }
    _facets->setVisible(!feed.facets.empty());
    _backButton->setEnabled(!_history.isEmpty());
    _list->scrollToTop();
    ShowMessage(LibraryMessages::Translate(feed.error.c_str()));
    // A model reset clears the current row without `currentChanged`, so the buttons are updated by
    // hand.
    UpdateButtons();
}

void CatalogPanel::ShownRowsChanged() {
    // Inside the spacing around the rows, so the corners do not fall between two.
    const int inset = _list->spacing() + 1;
    const QRect shown = _list->viewport()->rect().adjusted(inset, inset, -inset, -inset);
    const QModelIndex top = _list->indexAt(shown.topLeft());
    if (!top.isValid())
        return;
    // No row under the bottom corner means that the list ends above it: with 30 rows and row 25 on
    // top, `last` becomes min(29, 225) = 29, the final row.
    const QModelIndex bottom = _list->indexAt(shown.bottomLeft());
    // Past the last row the list ends inside the view; a screen holds far fewer rows.
    const int last = bottom.isValid() ? bottom.row() : std::min(_model->rowCount() - 1, top.row() + 200);
    QSet<QString> covers;
    for (int row = top.row(); row <= last; ++row)
        covers.insert(_model->CoverAddress(row));
    _covers->KeepOnly(covers);
}

void CatalogPanel::ComicInstead(int request, Velloran::ComicMediaKind kind, const QString& fileName) {
    if (request == _moreRequest) {
        _moreRequest = -1;
        _model->SetFetching(false);
        ShowMessage(tr("The catalog's next page is a comic file, not a feed."));
        return;
    }
    if (request != _feedRequest)
        return;
    // An address given to the program with no telling extension: a comic after all.
    _feedRequest = -1;
    _title->setText(QString::fromStdString(_feed.title));
    _reader->OpenAddress(_asked, kind, fileName);
}

// `AskCredentials` fetches the same address again, so `_asked` then equals `_credentialsAsked`,
// and a second refusal falls through to the message instead of asking without end. The status is
// looked for in the text itself: however `Failed` words its message, it must keep the number 401
// for this to work.
void CatalogPanel::RequestFailed(int request, const QString& message) {
    if (request == _moreRequest) {
        _moreRequest = -1;
        _model->SetFetching(false);
    } else if (request == _feedRequest) {
        _feedRequest = -1;
        _title->setText(QString::fromStdString(_feed.title));
        // Refused credentials, or none given: asked once, then the feed again.
        if (message.contains(QLatin1String("401")) && _credentialsAsked != _asked) {
            _credentialsAsked = _asked;
            AskCredentials(_asked);
            return;
        }
    } else {
        return;
    }
    ShowMessage(message);
}

void CatalogPanel::AskCredentials(const QUrl& catalog) {
    UserDialogs::TextRequest request;
    request.parent = this;
    request.title = tr("Sign In");
    request.label = tr("%1 asks for a user name:").arg(catalog.host());
    QString user;
    QString password;
    if (!UserDialogs::GetText(request, &user)) {
        ShowMessage(tr("%1 asks for a user name and password.").arg(catalog.host()));
        return;
    }
    // Both values go into one `arg` call, which fills them in a single pass, so a user name
    // containing %2 is not itself replaced.
    request.label = tr("Password for %1 at %2:").arg(user, catalog.host());
    request.password = true;
    if (!UserDialogs::GetText(request, &password))
        return;
    _credentials->Store(catalog, user, password);
    _client->SetCredentials(catalog, user, password);
    Fetch(catalog, _rememberFeed);
}

// The model may ask again while a page is on its way. With a request running it is told to keep
// waiting, with no next address it is told that nothing is coming, and otherwise the page is
// fetched.
void CatalogPanel::MoreWanted() {
    if (_moreRequest >= 0 || _model->NextAddress().empty()) {
        _model->SetFetching(_moreRequest >= 0);
        return;
    }
    _moreRequest = _client->FetchFeed(QUrl(QString::fromStdString(_model->NextAddress())));
}

// The feed on screen is remembered, so Back leads from the results to the feed that was searched.
// `_feed` is passed on because it holds the search template or the address of its description,
// kept by `FeedArrived`.
void CatalogPanel::Search(const QString& terms) {
    if (terms.trimmed().isEmpty())
        return;
    if (_feedRequest >= 0)
        _client->Cancel(_feedRequest);
    _rememberFeed = true;
    _asked = QUrl(QString::fromStdString(_feed.address));
    _feedRequest = _client->Search(_feed, terms.trimmed());
    _title->setText(tr("Searching\u2026"));
    ShowMessage(QString());
}

void CatalogPanel::FacetChosen(int index) {
    const QString href = _facets->itemData(index).toString();
    if (!href.isEmpty())
        Fetch(QUrl(href), true);
}

void CatalogPanel::Activated(const QModelIndex& index) {
    const Velloran::CatalogEntry* entry = _model->Entry(index.row());
    if (!entry)
        return;
    if (entry->kind == Velloran::CatalogEntry::Kind::Navigation && !entry->navigationHref.empty())
        Fetch(QUrl(QString::fromStdString(entry->navigationHref)), true);
    else
        _reader->Open(*entry);
}

// With no current row the index has row -1, and the model's answer to that may be null, so callers
// check before use.
const Velloran::CatalogEntry* CatalogPanel::Selected() const { return _model->Entry(_list->currentIndex().row()); }

void CatalogPanel::OpenSelected() {
    if (_list->currentIndex().isValid())
        Activated(_list->currentIndex());
}

void CatalogPanel::SaveSelected() {
    if (const Velloran::CatalogEntry* entry = Selected())
        _reader->SaveToLibrary(*entry);
}

// An entry that only streams its pages can be opened but not saved, since saving needs an
// acquisition the reader can read.
void CatalogPanel::UpdateButtons() {
    const Velloran::CatalogEntry* entry = Selected();
    const bool publication = entry && entry->kind == Velloran::CatalogEntry::Kind::Publication;
    _openButton->setEnabled(entry != nullptr);
    _saveButton->setEnabled(publication && entry->ReadableAcquisition());
}
