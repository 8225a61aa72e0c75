/*
 * Builds the main window and leads comics into its tabs. The library, the Open dialog and drops
 * send launch events, which reach AddComicView as the recent menu does; it checks the path and
 * queues it with the probe. The probe's result, like a document from the catalogs, arrives in
 * ShowProbedComic, which adds or selects the tab. A change of tab hands the selected comic to the
 * reading commands, and their signal refreshes status bar and title. In a start with
 * Start::ComicFirst, catalogs, home page and recent list wait for CompleteStart.
 */
#include "window/MainWindow.h"

#include "window/ComicDockWidget.h"
#include "catalogs/CatalogPanel.h"
#include "CatalogAddress.h"
#include "window/ComicDropHandler.h"
#include "reading/ComicMemory.h"
#include "ComicFile.h"
#include "ComicInfo.h"
#include "document/ComicDocument.h"
#include "window/ComicLaunchEvent.h"
#include "window/ComicOpenReport.h"
#include "window/ComicProbe.h"
#include "ComicOpenCheck.h"
#include "ComicPasswords.h"
#include "ComicUtilities.h"
#include "reading/ComicViewWidget.h"
#include "common/ProgramVersion.h"
#include "common/StartupTimeline.h"
#include "common/DesktopSettings.h"
#include "common/LibraryMessages.h"
#include "common/NativePath.h"
#include "common/ReaderSettings.h"
#include "FileFormatMinizipException.h"
#include "commands/KeyMap.h"
#include "reading/ReadingCommands.h"
#include "reading/ReadingSession.h"
#include "libraries/LibraryViewContent.h"
#include "window/OpenComicsSession.h"
#include "window/Options.h"
#include "window/RecentComicMenu.h"
#include "window/TextUpdateBrowser.h"
#include "common/UserDialogs.h"
#include "VException.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>

#include <memory>
#include <algorithm>

namespace {

const char* const homeIcon = ":/Orvandel/Resources/Home.png";

// The full toolbar has text under its icons, the collapsed one shows small icons alone.
const QSize fullIconSize(46, 20);
const QSize collapsedIconSize(16, 16);

} // namespace

// The order matters: settings are loaded before the parts that are given them, the key map exists
// before the reading commands built on it, and docks and menu exist before MakeConnections uses
// them.
MainWindow::MainWindow(QWidget* parent, Qt::WindowFlags flags, Start start)
    : QMainWindow(parent, flags), _settings(new ReaderSettings(this)), _startPending(start == Start::ComicFirst) {
    _settings->Load();
    StartupTimeline::Mark("settings read");
    _ui.setupUi(this);
    StartupTimeline::Mark("window: form");
    setWindowTitle(windowTitle().replace("{VERSION}", QString::fromUtf8(ProgramVersion::VersionString)));
    // Kept for the times when no comic is selected; otherwise the title carries the comic's name.
    _plainTitle = windowTitle();
    _keyMap = new KeyMap(this);
    _reading = new ReadingCommands(*_keyMap, *_settings, this);
    // The failure callback uses _openReport, which is created just below because it needs the
    // probe itself. That works since the probe calls back only after a request, and none is made
    // before the constructor ends.
    _probe = new ComicProbe(
        this,
        [this](const std::string& path, std::shared_ptr<ComicDocument> document, EarlyPage early) {
            ShowProbedComic(path, std::move(document), std::move(early));
        },
        [this](const std::string& path, const QString& failure) { _openReport->Fail(path, failure); });
    _openReport = new ComicOpenReport(this, _probe);
    StartupTimeline::Mark("window: commands");
    CreateStatusBar();
    InitializeButtons();
    CreateLibraryView();
    StartupTimeline::Mark("window: library panel");
    // Taken while the form's own page is still the first tab, before comics are added. The pointer
    // stays valid after the tab is closed, because TabCloseRequested does not delete this page.
    _homeWidget = _ui.tabWidget->widget(0);
    if (!_startPending) {
        CreateCatalogPanel();
        CreateHomeView();
        StartupTimeline::Mark("window: catalogs and home page");
    }
    MakeConnections();
    // Comes after MakeConnections, since it triggers actions whose slots do the actual work.
    RestoreLayout();
    // Children go in the order they joined: the settings, last, outlive every view that reads them.
    _settings->setParent(nullptr);
    _settings->setParent(this);
    StartupTimeline::Mark("window: layout restored");
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateStatusBar() {
    _fileLabel = new QLabel(this);
    _fileLabel->setObjectName("fileLabel");
    _fileLabel->setMargin(3);
    QSizePolicy filePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    filePolicy.setHorizontalStretch(1);
    _fileLabel->setSizePolicy(filePolicy);

    _pageLabel = new QLabel(this);
    _pageLabel->setObjectName("pageLabel");
    _pageLabel->setMargin(3);
    // A click on the counter asks for a page to go to.
    _pageLabel->installEventFilter(this);

    _libraryLabel = new QLabel(this);
    _libraryLabel->setObjectName("libraryLabel");
    _libraryLabel->setMargin(3);

    statusBar()->addWidget(_fileLabel, 0);
    statusBar()->addWidget(_pageLabel, 0);
    statusBar()->addWidget(_libraryLabel, 0);
}

void MainWindow::InitializeButtons() {
    // Pushes Show, Collapse and Close to the far end of the toolbar.
    QWidget* spacer = new QWidget(_ui.mainToolBar);
    spacer->setObjectName("toolBarSpacer");
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Both calls insert in front of Show, so the spacer, inserted second, lands between the
    // reading buttons and Show.
    _reading->AddToToolBar(_ui.mainToolBar, _ui.action_Show);
    _ui.mainToolBar->insertWidget(_ui.action_Show, spacer);
    _ui.action_Labels->setChecked(true);
    _recentMenu = new RecentComicMenu(_ui.mainToolBar);
}

void MainWindow::CreateLibraryView() {
    LibraryViewContent* content = new LibraryViewContent(*_settings, nullptr);
    // Layouts saved so far name the dock by its English title.
    _libraryDock = new ComicDockWidget(content, tr("Libraries"), QStringLiteral("Libraries"), this);
    connect(content, &LibraryViewContent::NumberOfComicsChanged, this, &MainWindow::NumberOfComicsChanged);
    // While the libraries are walked the label counts what was found so far.
    const auto scanning = [this](long count) { _libraryLabel->setText(tr("Scanning Comics: %L1 comics\u2026").arg(count)); };
    connect(content, &LibraryViewContent::ScanProgress, this, scanning);
    // sendEvent delivers the event before it returns, so an event on the stack is enough and
    // AddComicView has already run when the handler ends.
    connect(content, &LibraryViewContent::ComicChosen, this, [this](const QString& path) {
        ComicLaunchEvent launch(NativePath::Encode(path).constData());
        QCoreApplication::sendEvent(this, &launch);
    });
    // The signals connected above tell only of what happens from now on, so the label's first text
    // is taken from the present state, whether a scan is running or not.
    if (content->IsScanning())
        scanning(content->NumberOfComicsInLibrary());
    else
        NumberOfComicsChanged(content->NumberOfComicsInLibrary());
    addDockWidget(Qt::LeftDockWidgetArea, _libraryDock);
    _ui.action_Libraries->setChecked(true);
    // Catalogs are a tab beside the libraries. The panel behind the libraries' tab is
    // smaller than theirs, so the dock is laid out alike before it is built.
    _catalogDock = new QDockWidget(tr("Catalogs"), this);
    _catalogDock->setObjectName(QStringLiteral("Catalogs"));
    _catalogDock->setWidget(new QWidget(_catalogDock));
    addDockWidget(Qt::LeftDockWidgetArea, _catalogDock);
    tabifyDockWidget(_libraryDock, _catalogDock);
    // tabifyDockWidget places the second dock on top of the first, so the libraries are brought
    // back to the front.
    _libraryDock->raise();
    // The switch follows the dock being closed or shown, and not its tab being behind
    // the libraries: the dock's own view action tracks exactly that.
    _ui.action_Catalogs->setChecked(true);
    connect(_catalogDock->toggleViewAction(), &QAction::toggled, _ui.action_Catalogs, &QAction::setChecked);
    // The two actions set each other, but this does not go round in circles: QAction sends toggled
    // only when its state really changes.
    connect(_ui.action_Catalogs, &QAction::toggled, this, [this](bool checked) {
        _catalogDock->setVisible(checked);
        if (checked)
            _catalogDock->raise();
    });
}

// Queued, so the remaining work runs from the event loop after the caller has returned.
void MainWindow::FinishStart() {
    QMetaObject::invokeMethod(this, &MainWindow::CompleteStart, Qt::QueuedConnection);
}

// Does the postponed part of the start once; later calls return at the flag. Besides FinishStart,
// a web address and the closing of the window lead here, as both need that part done.
void MainWindow::CompleteStart() {
    if (!_startPending)
        return;
    // Cleared before the work below: CreateHomeView calls ShowKeyHelp, which returns at once while
    // the flag is set and would leave the home page without its text.
    _startPending = false;
    CreateCatalogPanel();
    CreateHomeView();
    // Added in the order the comics were opened, as they would have been without the wait.
    for (const std::string& path : _recentLater)
        _recentMenu->AddComic(path);
    _recentLater.clear();
}

// The recent list is written to the settings file at once, which a start that opens a
// comic leaves until its page is on screen.
void MainWindow::RememberRecent(const std::string& path) {
    if (_startPending)
        _recentLater.push_back(path);
    else
        _recentMenu->AddComic(path);
}

// Their comics open in tabs like local ones.
void MainWindow::CreateCatalogPanel() {
    if (_catalogs)
        return;
    _catalogs = new CatalogPanel(*_settings, [this](const std::string& address, std::shared_ptr<ComicDocument> document, const QString& title) {
        ShowProbedComic(address, std::move(document));
        // ShowProbedComic has just made the comic's tab the current one. An empty tool tip means
        // that the comic's own information gave no name and the tab's title came from its address,
        // so the catalog's title is used in its place.
        if (_ui.tabWidget->tabToolTip(_ui.tabWidget->currentIndex()).isEmpty() && !title.isEmpty())
            _ui.tabWidget->setTabText(_ui.tabWidget->currentIndex(), title);
    });
    // Fetched before setWidget, after which the dock returns the new panel. The dock does not
    // delete the widget it held, so that is done here.
    QWidget* placeholder = _catalogDock->widget();
    _catalogDock->setWidget(_catalogs);
    delete placeholder;
    connect(_catalogs, &CatalogPanel::WantsAttention, _catalogDock, [this] {
        _catalogDock->show();
        _catalogDock->raise();
    });
}

// The version is filled into the stored template once, while {KEYS} stays in it, so that
// ShowKeyHelp can fill in the keys again whenever they change.
void MainWindow::CreateHomeView() {
    QFile page(":/Orvandel/HomePage.htm");
    if (page.open(QIODevice::ReadOnly)) {
        _homePage = QString::fromUtf8(page.readAll());
        _homePage.replace("{VERSION}", QString::fromUtf8(ProgramVersion::VersionString));
    }
    ShowKeyHelp();
    ApplyVersionCheckOption();
}

void MainWindow::ShowKeyHelp() {
    if (_startPending)
        return;
    // Works on a copy; replacing {KEYS} in _homePage itself would leave nothing to replace after
    // the next change of keys.
    QString html = _homePage;
    html.replace("{KEYS}", KeyMap::HelpHtml(_keyMap->CurrentBindings()));
    _ui.textBrowserHome->setHtml(html);
}

void MainWindow::ApplyVersionCheckOption() {
    _ui.textBrowserUpdate->SetChecking(_settings->CheckVersionAtStartUp());
}

void MainWindow::MakeConnections() {
    connect(_ui.action_Libraries, &QAction::toggled, this, &MainWindow::ViewLibrariesToggled);
    connect(_ui.action_Labels, &QAction::toggled, this, &MainWindow::ViewTabsToggled);
    connect(_ui.action_Close, &QAction::triggered, this, &MainWindow::CloseTriggered);
    connect(_ui.action_Recent, &QAction::triggered, this, &MainWindow::RecentTriggered);
    connect(_ui.action_Open, &QAction::triggered, this, &MainWindow::OpenTriggered);
    connect(_ui.action_Show, &QAction::triggered, this, &MainWindow::ShowToolbarTriggered);
    connect(_ui.action_Collapse, &QAction::triggered, this, &MainWindow::CollapseToolbarTriggered);
    connect(_ui.tabWidget, &QTabWidget::tabCloseRequested, this, &MainWindow::TabCloseRequested);
    connect(_ui.action_Home, &QAction::triggered, this, &MainWindow::HomeTriggered);
    connect(_ui.tabWidget, &QTabWidget::currentChanged, this, &MainWindow::TabCurrentChanged);
    connect(_libraryDock, &ComicDockWidget::closeTriggered, this, &MainWindow::LibrariesCloseTriggered);
    connect(_recentMenu, &RecentComicMenu::RecentClicked, this, &MainWindow::RecentItemSelected);
    connect(_ui.actionOptions, &QAction::triggered, this, &MainWindow::OptionsClicked);
    connect(_reading, &ReadingCommands::CurrentChanged, this, &MainWindow::SetComicInformation);
    connect(_settings, &ReaderSettings::Changed, this, [this](ReaderSettings::Option option) {
        if (option == ReaderSettings::Option::CheckVersionAtStartUp)
            ApplyVersionCheckOption();
    });

    // Actions the key map made for commands the form has no button for.
    const std::pair<const char*, void (MainWindow::*)()> keyCommands[] = {
        {"NextTab", &MainWindow::NextTabTriggered},
        {"SearchLibrary", &MainWindow::SearchLibraryTriggered},
        {"CloseComic", &MainWindow::CloseTabTriggered},
    };
    // Each command runs its slot through the key map's action, so a changed key needs no new
    // connection.
    for (const auto& [id, slot] : keyCommands)
        connect(_keyMap->Action(id), &QAction::triggered, this, slot);

    _dropHandler = new ComicDropHandler(this);
    connect(_dropHandler, &ComicDropHandler::ComicsDropped, this, &MainWindow::ComicsDropped);
    connect(_dropHandler, &ComicDropHandler::FoldersDropped, this, &MainWindow::FoldersDropped);
}

// The window is built with the full toolbar and the tabs shown, so only a stored difference
// triggers an action. A missing state or geometry leaves the form's own layout.
void MainWindow::RestoreLayout() {
    const DesktopSettings settings;
    if (const auto state = settings.WindowState())
        restoreState(*state, 0);
    if (const auto geometry = settings.WindowGeometry())
        restoreGeometry(*geometry);
    if (!settings.MenuFull())
        _ui.action_Collapse->trigger();
    if (!settings.TabsShown())
        _ui.action_Labels->trigger();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == ComicLaunchEvent::Event)
        AddComicView(static_cast<ComicLaunchEvent*>(event)->Path());
    return QMainWindow::event(event);
}

// Sorts a request by what can be told without listing the comic: web addresses go to the catalogs,
// unknown extensions and failed checks to the report, and a comic already open just gets its tab
// selected. The rest is queued with the probe, so the tab appears later, from ShowProbedComic.
void MainWindow::AddComicView(std::string path) {
    using Velloran::ComicFile;
    if (Velloran::CatalogAddress::IsWeb(path)) {
        // In a start with a comic first the catalog panel is not built yet; this builds it before
        // it is used.
        CompleteStart();
        _catalogs->OpenAddress(QUrl(QString::fromStdString(path)));
        return;
    }
    const int kind = ComicFile::ClassifyFileExtension(
        Velloran::ComicUtilities::GetFileExtension(path.c_str()).c_str());
    // The extension is checked first: a missing text file is "not a comic", not "gone".
    if (kind == ComicFile::ComicFileTypeUnknown) {
        _openReport->Fail(path, tr("The specified file is not a recognized comic file."));
        return;
    }
    const QString comicPath = QString::fromStdString(path);
    try {
        Velloran::ComicOpenCheck::Check(path);
    } catch (const Velloran::VException& e) {
        _openReport->Fail(path, LibraryMessages::Translate(e.what()));
        return;
    }
    // Behind comics still being listed it waits its turn, so tabs follow the order asked.
    const int open = TabOfComic(comicPath);
    // With A open and B still being listed, asking for A again queues it behind B. When its turn
    // comes, ShowProbedComic finds the open tab and selects it, so A ends up in front, as asked
    // last.
    if (open >= 0 && !_probe->Busy()) {
        _ui.tabWidget->setCurrentIndex(open);
        RememberRecent(path);
        return;
    }
    // The order is read from the settings at the time of the request; changing the option later
    // does not affect a comic already queued.
    _probe->Request(path, _settings->PageOrder());
}

// True while a comic is being listed, a report is pending or the catalogs are reopening one. The
// catalog panel is checked for null because it may not be built yet.
bool MainWindow::IsOpeningComics() const {
    return _probe->Busy() || _openReport->Pending() || (_catalogs && _catalogs->Reader()->IsReopening());
}

// Compares without regard to case, so "Comics/A.cbz" and "comics/a.cbz" share a tab. The home page
// is not a ComicViewWidget and is passed over. Gives -1 when the comic has no tab.
int MainWindow::TabOfComic(const QString& path) const {
    for (int i = 0; i < _ui.tabWidget->count(); ++i) {
        ComicViewWidget* comic = qobject_cast<ComicViewWidget*>(_ui.tabWidget->widget(i));
        if (comic && QString::fromStdString(comic->Path()).compare(path, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Called for the probe's results and for documents from the catalogs, which pass no early page. If
// the comic has a tab by now, the new document is not used and that tab is selected.
void MainWindow::ShowProbedComic(const std::string& path, std::shared_ptr<ComicDocument> document,
                                 EarlyPage early) {
    using Velloran::ComicFile;
    StartupTimeline::Mark("comic listed");
    const QString comicPath = QString::fromStdString(path);
    // The same comic may have been asked for twice before its first tab opened.
    int index = TabOfComic(comicPath);
    if (index < 0) {
        const bool firstOpening = !ComicMemory(path).HasView();
        // Read before the document is moved into the view; afterwards the pointer here is empty.
        const Velloran::ComicInfo info = document->Info();
        ComicViewWidget* comic = new ComicViewWidget(path, std::move(document), *_settings, this, std::move(early));
        comic->setProperty("rightToLeft", info.rightToLeft);
        // A manga's own direction applies until the reader chooses one for it.
        if (firstOpening && info.rightToLeft)
            comic->Session().SetRightToLeft(true);
        // RAR comics have an icon of their own; the other kinds share the ZIP one.
        const int kind = ComicFile::ClassifyFileExtension(Velloran::ComicUtilities::GetFileExtension(path.c_str()).c_str());
        const QIcon icon(kind == ComicFile::ComicFileTypeRar ? ":/Orvandel/Resources/FileRar.png"
                                                             : ":/Orvandel/Resources/FileZip.png");
        // completeBaseName cuts off only the last suffix: "Saga 1.5.cbz" becomes "Saga 1.5". The
        // name is used for the title when the comic's information has none.
        const std::string name = QFileInfo(comicPath).completeBaseName().toUtf8().toStdString();
        const std::string described = info.DisplayName();
        const QString title = QString::fromStdString(described.empty() ? Velloran::ComicUtilities::GetPrettyComicName(name) : described);
        index = _ui.tabWidget->addTab(comic, icon, title);
        // The tool tip is set only for a title from the comic's own information. The catalog
        // callback relies on that to tell whether it may put its own title there.
        _ui.tabWidget->setTabToolTip(index, described.empty() ? QString() : title);
    }
    _ui.tabWidget->setCurrentIndex(index);
    RememberRecent(path);
}

// Null on the home page as well as without tabs, so callers have to check.
ComicViewWidget* MainWindow::SelectedComicWidget() const {
    if (_ui.tabWidget->count() == 0)
        return nullptr;
    return qobject_cast<ComicViewWidget*>(_ui.tabWidget->currentWidget());
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Keys normally arrive as the actions' shortcuts; this catches the ones sent straight
    // to the window and those no shortcut took.
    if (!_keyMap->Trigger(event))
        QMainWindow::keyPressEvent(event);
}

// A QLabel has no clicked signal, so the release of the left button is caught here. Going through
// the action means that a click does nothing while that action is disabled.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _pageLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        _reading->Action("GoToPage")->trigger();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    CompleteStart(); // the recent list of a window closed at once
    {
        DesktopSettings settings;
        settings.SetWindowState(saveState(0));
        settings.SetWindowGeometry(saveGeometry());
        // ShowToolbarTriggered and CollapseToolbarTriggered keep just one of the two actions
        // visible, so a visible Collapse means the toolbar is full.
        settings.SetMenuFull(_ui.action_Collapse->isVisible());
        settings.SetTabsShown(_ui.action_Labels->isChecked());
    }
    OpenComicsSession::Remember(*_ui.tabWidget);
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The restored layout may have left the dock hidden.
    _ui.action_Libraries->setChecked(_libraryDock->isVisible());
    _ui.action_Catalogs->setChecked(!_catalogDock->isHidden());
}

void MainWindow::ViewLibrariesToggled(bool checked) { _libraryDock->setVisible(checked); }

void MainWindow::ViewTabsToggled(bool checked) { _ui.tabWidget->SetTabsVisibility(checked); }

// The files are requested one by one in the order the dialog returned them, and the probe answers
// in that order. Cancelling returns before the stored folder is touched.
void MainWindow::OpenTriggered() {
    const QString directory = DesktopSettings().OpenDirectory();
    UserDialogs::FileRequest request;
    request.parent = this;
    request.caption = tr("Open Comic");
    request.directory = directory;
    request.filter = tr("Comic Files (*.cbz *.zip *.cbr *.rar *.cb7 *.7z *.cbt *.tar *.pdf)");
    const QStringList files = UserDialogs::GetOpenFileNames(request);
    if (files.isEmpty())
        return;
    for (const QString& file : files) {
        ComicLaunchEvent launch(QFile::encodeName(file).constData());
        QCoreApplication::sendEvent(this, &launch);
    }
    DesktopSettings().SetOpenDirectory(QFileInfo(files.front()).absolutePath());
}

void MainWindow::CloseTriggered() { close(); }

// Swaps the two actions along with the look of the toolbar; closeEvent reads the state back from
// them.
void MainWindow::ShowToolbarTriggered() {
    _ui.mainToolBar->setIconSize(fullIconSize);
    _ui.mainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    _ui.action_Show->setVisible(false);
    _ui.action_Collapse->setVisible(true);
}

void MainWindow::CollapseToolbarTriggered() {
    _ui.mainToolBar->setIconSize(collapsedIconSize);
    _ui.mainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    _ui.action_Show->setVisible(true);
    _ui.action_Collapse->setVisible(false);
}

// Unchecking the action hides the dock through ViewLibrariesToggled, so the button and the dock
// stay in step.
void MainWindow::LibrariesCloseTriggered() {
    if (_ui.action_Libraries->isChecked())
        _ui.action_Libraries->setChecked(false);
}

// removeTab does not delete the page, but it moves the selection when the current tab goes.
// TabCurrentChanged thus gives the reading commands another comic, or null, before the view is
// deleted; deleting first would leave them with a dead widget.
void MainWindow::TabCloseRequested(int index) {
    QWidget* page = _ui.tabWidget->widget(index);
    _ui.tabWidget->removeTab(index);
    if (ComicViewWidget* comic = qobject_cast<ComicViewWidget*>(page))
        Velloran::ComicPasswords::Forget(comic->Path());
    // The home page only leaves the tab bar; Home puts it back.
    if (page && page != _homeWidget)
        delete page;
}

void MainWindow::HomeTriggered() {
    if (_ui.tabWidget->count() > 0 && _ui.tabWidget->widget(0) == _homeWidget) {
        _ui.tabWidget->setCurrentIndex(0);
        return;
    }
    // The page still has its contents, but icon and title went with the removed tab and are given
    // again.
    _ui.tabWidget->insertTab(0, _homeWidget, QIcon(homeIcon), tr("Home"));
    _ui.tabWidget->setCurrentIndex(0);
}

// The index is not needed, since the selected widget is asked for directly; null tells the reading
// commands that no comic is in front. The comic takes the focus so that key presses reach it.
void MainWindow::TabCurrentChanged(int) {
    _reading->SetCurrent(SelectedComicWidget());
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->setFocus();
}

// The status bar and the title follow the selected comic; its actions follow it themselves.
void MainWindow::SetComicInformation() {
    ComicViewWidget* comic = SelectedComicWidget();
    if (!comic) {
        _fileLabel->setText(tr("Not viewing a comic"));
        _pageLabel->setText(tr("---"));
        _pageLabel->setToolTip(QString());
        setWindowTitle(_plainTitle);
        return;
    }
    bool secondVisible = false;
    const int page = comic->CurrentPage(secondVisible);
    const int pages = comic->Session().NumberOfPages();
    _fileLabel->setText(tr("File: %1").arg(QString::fromStdString(comic->Path())));
    // A comic that could not be read has no page to count.
    if (pages > 0) {
        // Page numbers count from 0. With page 4 in front, its neighbour visible and 20 pages in
        // all, the label reads "Page: 5/6 of 20"; without the neighbour, "Page: 5 of 20".
        const QString second = secondVisible ? QString("/%1").arg(page + 2) : QString();
        _pageLabel->setText(tr("Page: %1%2 of %3").arg(page + 1).arg(second).arg(pages));
        _pageLabel->setToolTip(_reading->Action("GoToPage")->toolTip());
    } else {
        _pageLabel->setText(tr("No pages"));
        _pageLabel->setToolTip(QString());
    }
    setWindowTitle(QStringLiteral("%1 \u2013 %2")
                       .arg(_ui.tabWidget->tabText(_ui.tabWidget->currentIndex()),
                            QString::fromUtf8(DesktopSettings::ApplicationName)));
}

void MainWindow::NumberOfComicsChanged(long count) {
    _libraryLabel->setText(tr("Library: %1 comic(s)").arg(count));
}

// Opens the menu under its button. The button's geometry is in toolbar coordinates, hence the
// toolbar's mapToGlobal. Without a button the menu opens at the toolbar's top left corner, point
// (0, 0).
void MainWindow::RecentTriggered() {
    QWidget* button = _ui.mainToolBar->widgetForAction(_ui.action_Recent);
    const QPoint corner = button ? button->geometry().bottomLeft() : QPoint();
    _recentMenu->popup(_ui.mainToolBar->mapToGlobal(corner));
}

void MainWindow::RecentItemSelected(std::string path) { AddComicView(path); }

void MainWindow::OptionsClicked() {
    {
        Options options(*_settings, this);
        if (options.exec() != QDialog::Accepted)
            return;
    }
    // Runs only after the dialog was accepted and destroyed. The key map reloads first, because
    // the help text is made from its current bindings and the page label's tool tip is taken from
    // its action.
    _keyMap->Reload();
    ShowKeyHelp();
    SetComicInformation();
}

void MainWindow::NextTabTriggered() {
    const int current = _ui.tabWidget->currentIndex();
    // Wraps round: with 3 tabs, index 2 leads to (2 + 1) % 3 = 0. Without tabs the index is -1,
    // and the check also avoids a division by zero.
    if (current >= 0)
        _ui.tabWidget->setCurrentIndex((current + 1) % _ui.tabWidget->count());
}

void MainWindow::SearchLibraryTriggered() {
    // The cast relies on CreateLibraryView, which puts a LibraryViewContent into this dock.
    static_cast<LibraryViewContent*>(_libraryDock->ContainedWidget())->FocusSearch();
}

void MainWindow::CloseTabTriggered() {
    const int current = _ui.tabWidget->currentIndex();
    // Takes the same way as the tab's close button, so the password is forgotten and the home page
    // is kept here too.
    if (current >= 0)
        TabCloseRequested(current);
}

void MainWindow::ComicsDropped(const QStringList& paths) {
    for (const QString& path : paths) {
        ComicLaunchEvent launch(QFile::encodeName(path).constData());
        QCoreApplication::sendEvent(this, &launch);
    }
    // A drop from another program leaves that program active, so the window asks for the focus
    // itself.
    activateWindow();
}

// Dropped folders are added to the libraries; no tab is opened for them.
void MainWindow::FoldersDropped(const QStringList& folders) {
    auto* libraries = static_cast<LibraryViewContent*>(_libraryDock->ContainedWidget());
    for (const QString& folder : folders)
        libraries->AddLibraryFolder(folder);
}
