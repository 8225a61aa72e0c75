/*
 * Runs the reader's main window: comic tabs, home page, library dock, toolbar and status bar.
 * Paths from the file dialog, the library and drops arrive as ComicLaunchEvents in event and go on
 * to AddComicView, which the recent menu calls directly. That method checks the path and hands it
 * to the probe, which calls back ShowProbedComic to add or select the tab. Tab changes, page turns
 * and fit changes end in SetComicInformation, which derives the actions, labels and title from the
 * selected comic.
 */
#include "window/Orvandel.h"

#include "window/ComicDockWidget.h"
#include "window/ComicDropHandler.h"
#include "reading/ComicMemory.h"
#include "ComicFile.h"
#include "ComicInfo.h"
#include "ComicState.h"
#include "document/ComicDocument.h"
#include "window/ComicLaunchEvent.h"
#include "window/ComicProbe.h"
#include "ComicOpenCheck.h"
#include "ComicPasswords.h"
#include "ComicUtilities.h"
#include "reading/ComicViewWidget.h"
#include "common/ProgramVersion.h"
#include "common/DesktopSettings.h"
#include "FileFormatMinizipException.h"
#include "commands/KeyMap.h"
#include "libraries/LibraryViewContent.h"
#include "window/OpenComicsSession.h"
#include "window/LayoutActions.h"
#include "window/Options.h"
#include "window/RecentComicMenu.h"
#include "window/TextUpdateBrowser.h"
#include "common/UserDialogs.h"
#include "VException.h"

#include <QActionGroup>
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

// Set by the constructor, so with two windows it points to the one made last.
Orvandel* Orvandel::_instance = nullptr;

namespace {

const char* const homeIcon = ":/Orvandel/Resources/Home.png";

const QSize fullIconSize(46, 20);
const QSize collapsedIconSize(16, 16);

} // namespace

// The order of the steps matters. The key map must exist before CreateHomeView lists its bindings
// and MakeConnections asks for its actions, and the dock and the recent menu before their signals
// are connected. RestoreLayout comes last because it triggers actions whose slots must already be
// connected.
Orvandel::Orvandel(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {
    _instance = this;
    _ui.setupUi(this);
    setWindowTitle(windowTitle().replace("{VERSION}", QString::fromUtf8(ProgramVersion::VersionString)));
    // Kept with the version filled in, because SetComicInformation overwrites the window title and
    // needs this one back when no comic is selected.
    _plainTitle = windowTitle();
    _keyMap = new KeyMap(this);
    // The probe answers a request through these two callbacks: a listed comic becomes a tab, a
    // failure becomes a message box.
    _probe = new ComicProbe(
        this,
        [this](const std::string& path, std::shared_ptr<ComicDocument> document) {
            ShowProbedComic(path, std::move(document));
        },
        [this](const QString& failure) { ShowOpenError(failure); });
    CreateStatusBar();
    InitializeButtons();
    CreateLibraryView();
    CreateHomeView();
    MakeConnections();
    RestoreLayout();
}

Orvandel::~Orvandel() {
    // A window destroyed after a newer one was made must leave the newer one's pointer alone.
    if (_instance == this)
        _instance = nullptr;
}

void Orvandel::CreateStatusBar() {
    _fileLabel = new QLabel(this);
    _fileLabel->setObjectName("fileLabel");
    _fileLabel->setMargin(3);
    QSizePolicy filePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The stretch gives the file label the spare width of the status bar, as addWidget below
    // passes a stretch of 0 for each label.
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

void Orvandel::InitializeButtons() {
    // Pushes Show, Collapse and Close to the far end of the toolbar.
    QWidget* spacer = new QWidget(_ui.mainToolBar);
    spacer->setObjectName("toolBarSpacer");
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _ui.mainToolBar->insertWidget(_ui.action_Show, spacer);
    // The toggled signal is not connected yet, so this sets the starting state without running
    // ViewTabsToggled. RestoreLayout counts on it being checked.
    _ui.action_Labels->setChecked(true);
    _recentMenu = new RecentComicMenu(_ui.mainToolBar);
}

void Orvandel::CreateLibraryView() {
    LibraryViewContent* content = new LibraryViewContent(nullptr);
    // Layouts saved so far name the dock by its English title.
    _libraryDock = new ComicDockWidget(content, tr("Libraries"), QStringLiteral("Libraries"), this);
    connect(content, &LibraryViewContent::NumberOfComicsChanged, this, &Orvandel::NumberOfComicsChanged);
    // While the libraries are walked the label counts what was found so far.
    const auto scanning = [this](long count) { _libraryLabel->setText(tr("Scanning Comics: %L1 comics\u2026").arg(count)); };
    connect(content, &LibraryViewContent::ScanProgress, this, scanning);
    // A comic chosen in the library takes the same way as one from the file dialog, so the checks
    // in AddComicView apply to it too.
    connect(content, &LibraryViewContent::ComicChosen, this, [this](const QString& path) {
        ComicLaunchEvent launch(path.toUtf8().constData());
        QCoreApplication::sendEvent(this, &launch);
    });
    // The content may already be scanning, or be done, before the signals above were connected, so
    // the label's first text is set by hand.
    if (content->IsScanning())
        scanning(content->NumberOfComicsInLibrary());
    else
        NumberOfComicsChanged(content->NumberOfComicsInLibrary());
    addDockWidget(Qt::LeftDockWidgetArea, _libraryDock);
    _ui.action_Libraries->setChecked(true);
}

void Orvandel::CreateHomeView() {
    // The form's first tab is the home page. The pointer is kept because the page can leave the
    // tab bar and be put back by HomeTriggered.
    _homeWidget = _ui.tabWidget->widget(0);
    QFile page(":/Orvandel/HomePage.htm");
    // If the resource cannot be opened, _homePage stays empty and ShowKeyHelp shows a blank page.
    if (page.open(QIODevice::ReadOnly)) {
        _homePage = QString::fromUtf8(page.readAll());
        _homePage.replace("{VERSION}", QString::fromUtf8(ProgramVersion::VersionString));
    }
    ShowKeyHelp();
    ApplyVersionCheckOption();
}

// Fills in a copy, so _homePage keeps its {KEYS} mark and the help can be built again after the
// bindings change.
void Orvandel::ShowKeyHelp() {
    QString html = _homePage;
    html.replace("{KEYS}", KeyMap::HelpHtml(_keyMap->CurrentBindings()));
    _ui.textBrowserHome->setHtml(html);
}

// Called at construction and again after the options are confirmed, so a changed choice takes
// effect without a restart.
void Orvandel::ApplyVersionCheckOption() {
    _ui.textBrowserUpdate->SetChecking(TextUpdateBrowser::CheckAtStartUp());
}

void Orvandel::MakeConnections() {
    // Libraries and Labels are connected through toggled, which setChecked emits as well, so a
    // change made in code also moves the dock or the tabs.
    connect(_ui.action_Libraries, &QAction::toggled, this, &Orvandel::ViewLibrariesToggled);
    connect(_ui.action_Labels, &QAction::toggled, this, &Orvandel::ViewTabsToggled);
    connect(_ui.action_Close, &QAction::triggered, this, &Orvandel::CloseTriggered);
    connect(_ui.action_Recent, &QAction::triggered, this, &Orvandel::RecentTriggered);
    connect(_ui.action_Open, &QAction::triggered, this, &Orvandel::OpenTriggered);
    connect(_ui.action_Show, &QAction::triggered, this, &Orvandel::ShowToolbarTriggered);
    connect(_ui.action_Collapse, &QAction::triggered, this, &Orvandel::CollapseToolbarTriggered);
    connect(_ui.tabWidget, &QTabWidget::tabCloseRequested, this, &Orvandel::TabCloseRequested);
    connect(_ui.action_Home, &QAction::triggered, this, &Orvandel::HomeTriggered);
    connect(_ui.tabWidget, &QTabWidget::currentChanged, this, &Orvandel::TabCurrentChanged);
    // The fit buttons show the selected comic's fit; none is on while it is zoomed freely.
    auto* fits = new QActionGroup(this);
    // ExclusiveOptional allows no fit to be checked, but it also lets a click uncheck the active
    // one. The fit slots therefore end by refreshing the checks from the comic.
    fits->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* fit : {_ui.action_FitWidth, _ui.action_FitHeight, _ui.action_FitAll}) {
        fit->setCheckable(true);
        fits->addAction(fit);
    }
    // triggered is not emitted by setChecked, so SetComicInformation can set the checks without
    // sending the fit back to the comic.
    connect(_ui.action_FitAll, &QAction::triggered, this, &Orvandel::PageFitAllTriggered);
    connect(_ui.action_FitHeight, &QAction::triggered, this, &Orvandel::PageFitHeightTriggered);
    connect(_ui.action_FitWidth, &QAction::triggered, this, &Orvandel::PageFitWidthTriggered);
    connect(_ui.action_PageBack, &QAction::triggered, this, &Orvandel::PageBackTriggered);
    connect(_ui.action_PageFoward, &QAction::triggered, this, &Orvandel::PageForwardTriggered);
    connect(_libraryDock, &ComicDockWidget::closeTriggered, this, &Orvandel::LibrariesCloseTriggered);
    connect(_recentMenu, &RecentComicMenu::RecentClicked, this, &Orvandel::RecentItemSelected);
    connect(_ui.actionOptions, &QAction::triggered, this, &Orvandel::OptionsClicked);
    connect(_ui.action_FullScreen, &QAction::triggered, this, &Orvandel::FullscreenClicked);

    // Actions the key map made for commands the form has no button for.
    const std::pair<const char*, void (Orvandel::*)()> keyCommands[] = {
        {"NextTab", &Orvandel::NextTabTriggered},       {"SearchLibrary", &Orvandel::SearchLibraryTriggered},
        {"OnePage", &Orvandel::OnePageTriggered},       {"TwoPages", &Orvandel::TwoPagesTriggered},
        {"CloseComic", &Orvandel::CloseTabTriggered},   {"PageRight", &Orvandel::PageRightTriggered},
        {"PageLeft", &Orvandel::PageLeftTriggered},     {"FirstPage", &Orvandel::FirstPageTriggered},
        {"LastPage", &Orvandel::LastPageTriggered},     {"GoToPage", &Orvandel::GoToPageTriggered},
        {"ZoomIn", &Orvandel::ZoomInTriggered},         {"ZoomOut", &Orvandel::ZoomOutTriggered},
        {"ZoomReset", &Orvandel::ZoomResetTriggered},
    };
    // The slots take no argument, so Qt drops the checked flag that triggered carries and one loop
    // serves them all.
    for (const auto& [id, slot] : keyCommands)
        connect(_keyMap->Action(id), &QAction::triggered, this, slot);

    // Two switches of the selected comic, beside the fit buttons on the toolbar.
    for (const char* id : {"RightToLeft", "SpreadOffset"}) {
        QAction* action = _keyMap->Action(id);
        action->setCheckable(true);
        // Nothing to switch until a comic is selected.
        action->setEnabled(false);
        // Each action goes in front of Full Screen, so the toolbar shows them in the order of the
        // list above.
        _ui.mainToolBar->insertAction(_ui.action_FullScreen, action);
    }
    // The flag is the action's state after the click, so it can be passed on as the wanted
    // direction.
    connect(_keyMap->Action("RightToLeft"), &QAction::triggered, this, [this](bool on) {
        if (ComicViewWidget* comic = SelectedComicWidget())
            comic->SetRightToLeft(on);
    });
    connect(_keyMap->Action("SpreadOffset"), &QAction::triggered, this, [this](bool on) {
        if (ComicViewWidget* comic = SelectedComicWidget())
            comic->SetSpreadOffset(on);
    });

    // The selected comic changes with the tabs, so a function that looks it up is handed over
    // instead of a pointer.
    LayoutActions::Connect(*_keyMap, _ui.mainToolBar, _ui.action_FullScreen, [this] { return SelectedComicWidget(); },
                           [this] { SetComicInformation(); });

    _dropHandler = new ComicDropHandler(this);
    connect(_dropHandler, &ComicDropHandler::ComicsDropped, this, &Orvandel::ComicsDropped);
    connect(_dropHandler, &ComicDropHandler::FoldersDropped, this, &Orvandel::FoldersDropped);
}

// State and geometry are applied only when they were saved; without them the layout built by the
// constructor stays.
void Orvandel::RestoreLayout() {
    const DesktopSettings settings;
    if (const auto state = settings.WindowState())
        restoreState(*state, 0);
    if (const auto geometry = settings.WindowGeometry())
        restoreGeometry(*geometry);
    // Triggering the action runs CollapseToolbarTriggered, which changes the icon size, the button
    // style and the two actions' visibility together.
    if (!settings.MenuFull())
        _ui.action_Collapse->trigger();
    // The action was checked in InitializeButtons and a trigger flips it, so this unchecks it and
    // ViewTabsToggled hides the tabs.
    if (!settings.TabsShown())
        _ui.action_Labels->trigger();
}

bool Orvandel::event(QEvent* event) {
    // The type identifies the event's class, which is what makes the cast below valid.
    if (event->type() == ComicLaunchEvent::Event)
        AddComicView(static_cast<ComicLaunchEvent*>(event)->Path());
    return QMainWindow::event(event);
}

// Only asks for a comic: unless a tab already shows it, the tab comes later, when the probe calls
// ShowProbedComic. A path with an unknown extension or one that fails the check ends here with a
// message.
void Orvandel::AddComicView(std::string path) {
    using Velloran::ComicFile;
    const int kind = ComicFile::ClassifyFileExtension(
        Velloran::ComicUtilities::GetFileExtension(path.c_str()).c_str());
    // The extension is checked first: a missing text file is "not a comic", not "gone".
    if (kind == ComicFile::ComicFileTypeUnknown) {
        ShowOpenError(tr("The specified file is not a recognized comic file."));
        return;
    }
    const QString comicPath = QString::fromStdString(path);
    try {
        // A problem is reported by throwing. The exception's text serves as the translation key,
        // so it appears as it stands when no translation exists.
        Velloran::ComicOpenCheck::Check(path);
    } catch (const Velloran::VException& e) {
        ShowOpenError(tr(e.what()));
        return;
    }
    // Behind comics still being listed it waits its turn, so tabs follow the order asked.
    const int open = TabOfComic(comicPath);
    // Example: A is open and B is still being listed. Asking for A now goes to the probe too, and
    // ShowProbedComic then finds A's tab and selects it.
    if (open >= 0 && !_probe->Busy()) {
        _ui.tabWidget->setCurrentIndex(open);
        _recentMenu->AddComic(path);
        return;
    }
    _probe->Request(path, Velloran::ComicState::State().PageOrder());
}

bool Orvandel::IsOpeningComics() const { return _probe->Busy(); }

// Pages that hold no comic fail the cast and are passed over. The index returned holds only until
// a tab is added, moved or removed.
int Orvandel::TabOfComic(const QString& path) const {
    for (int i = 0; i < _ui.tabWidget->count(); ++i) {
        ComicViewWidget* comic = qobject_cast<ComicViewWidget*>(_ui.tabWidget->widget(i));
        if (comic && QString::fromStdString(comic->Path()).compare(path, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Ends with the comic's tab selected and the path in the recent list, whether the tab is new or
// was there already. In the second case the document passed in is not used.
void Orvandel::ShowProbedComic(const std::string& path, std::shared_ptr<ComicDocument> document) {
    using Velloran::ComicFile;
    const QString comicPath = QString::fromStdString(path);
    // The same comic may have been asked for twice before its first tab opened.
    int index = TabOfComic(comicPath);
    if (index < 0) {
        // Asked before the view is created, so that the view cannot influence the answer.
        const bool firstOpening = !ComicMemory(path).HasView();
        // A copy taken now, because the next line moves the document into the view and leaves this
        // pointer empty.
        const Velloran::ComicInfo info = document->Info();
        ComicViewWidget* comic = new ComicViewWidget(path, std::move(document), this);
        connect(comic, &ComicViewWidget::PageChanged, this, &Orvandel::ComicPageChanged);
        connect(comic, &ComicViewWidget::FitChanged, this, [this] { SetComicInformation(); });
        comic->setProperty("rightToLeft", info.rightToLeft);
        // A manga's own direction applies until the reader chooses one for it.
        if (firstOpening && info.rightToLeft)
            comic->SetRightToLeft(true);
        // The tab's own one/two-page buttons show or hide a second page: the counter follows.
        for (const char* name : {"toolButton1", "toolButton2"}) {
            // The buttons are looked up by object name; if one were renamed, its clicks would no
            // longer refresh the counter, without any error.
            if (auto* button = comic->findChild<QAbstractButton*>(name))
                connect(button, &QAbstractButton::clicked, this, [this] { SetComicInformation(); });
        }
        const int kind = ComicFile::ClassifyFileExtension(Velloran::ComicUtilities::GetFileExtension(path.c_str()).c_str());
        // Only the RAR kind has a picture of its own; every other kind gets the zip icon.
        const QIcon icon(kind == ComicFile::ComicFileTypeRar ? ":/Orvandel/Resources/FileRar.png"
                                                             : ":/Orvandel/Resources/FileZip.png");
        // completeBaseName cuts off only the last extension: "Vol. 1.5.cbz" gives "Vol. 1.5". The
        // name is used only when the comic's info offers no display name.
        const std::string name = QFileInfo(comicPath).completeBaseName().toUtf8().toStdString();
        const std::string described = info.DisplayName();
        const QString title = QString::fromStdString(described.empty() ? Velloran::ComicUtilities::GetPrettyComicName(name) : described);
        index = _ui.tabWidget->addTab(comic, icon, title);
        // The tooltip repeats a title from the comic's info; one made from the file name gets
        // none.
        _ui.tabWidget->setTabToolTip(index, described.empty() ? QString() : title);
    }
    _ui.tabWidget->setCurrentIndex(index);
    _recentMenu->AddComic(path);
}

void Orvandel::ShowOpenError(const QString& text) {
    UserDialogs::MessageRequest request;
    request.parent = this;
    request.icon = QMessageBox::Critical;
    request.title = tr("Open");
    request.text = text;
    request.buttons = QMessageBox::Ok;
    UserDialogs::ShowMessage(request);
}

// Null when there is no tab or the current one holds no comic, as with the home page, so callers
// must check the result.
ComicViewWidget* Orvandel::SelectedComicWidget() const {
    if (_ui.tabWidget->count() == 0)
        return nullptr;
    return qobject_cast<ComicViewWidget*>(_ui.tabWidget->currentWidget());
}

void Orvandel::keyPressEvent(QKeyEvent* event) {
    // Keys normally arrive as the actions' shortcuts; this catches the ones sent straight
    // to the window and those no shortcut took.
    if (!_keyMap->Trigger(event))
        QMainWindow::keyPressEvent(event);
}

bool Orvandel::eventFilter(QObject* watched, QEvent* event) {
    // Only a release of the left button counts. Without a comic that has pages the click asks
    // nothing, as GoToPageTriggered returns early.
    if (watched == _pageLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        _keyMap->Action("GoToPage")->trigger();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Orvandel::paintEvent(QPaintEvent* event) { QMainWindow::paintEvent(event); }

void Orvandel::closeEvent(QCloseEvent* event) {
    {
        // The inner block ends this settings object before OpenComicsSession writes to the same
        // file.
        DesktopSettings settings;
        // The 0 is a version number and must equal the one given to restoreState in RestoreLayout,
        // or Qt rejects the saved state.
        settings.SetWindowState(saveState(0));
        settings.SetWindowGeometry(saveGeometry());
        // Collapse is visible only while the toolbar has its full size, so its visibility stands
        // for that state.
        settings.SetMenuFull(_ui.action_Collapse->isVisible());
        settings.SetTabsShown(_ui.action_Labels->isChecked());
    }
    OpenComicsSession::Remember(*_ui.tabWidget);
    QMainWindow::closeEvent(event);
}

void Orvandel::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The restored layout may have left the dock hidden.
    _ui.action_Libraries->setChecked(_libraryDock->isVisible());
}

void Orvandel::hideEvent(QHideEvent* event) { QMainWindow::hideEvent(event); }

void Orvandel::changeEvent(QEvent* event) { QMainWindow::changeEvent(event); }

void Orvandel::ViewLibrariesToggled(bool checked) { _libraryDock->setVisible(checked); }

void Orvandel::ViewTabsToggled(bool checked) { _ui.tabWidget->SetTabsVisibility(checked); }

void Orvandel::OpenTriggered() {
    const QString directory = DesktopSettings().OpenDirectory();
    UserDialogs::FileRequest request;
    request.parent = this;
    request.caption = tr("Open Comic");
    request.directory = directory;
    request.filter = tr("Comic Files (*.cbz *.zip *.cbr *.rar *.cb7 *.7z *.cbt *.tar *.pdf)");
    const QString file = UserDialogs::GetOpenFileName(request);
    if (file.isEmpty())
        return;
    // The event is handled before sendEvent returns, though the comic itself may still be waiting
    // to be listed.
    ComicLaunchEvent launch(file.toUtf8().constData());
    QCoreApplication::sendEvent(this, &launch);
    // The folder is remembered even when the comic was refused, so the next dialog starts there. A
    // cancelled dialog has returned above and changes nothing.
    DesktopSettings().SetOpenDirectory(QFileInfo(file).absolutePath());
}

void Orvandel::CloseTriggered() { close(); }

// Show and Collapse swap places: each slot hides its own action and reveals the other. closeEvent
// relies on this when it saves the toolbar's state.
void Orvandel::ShowToolbarTriggered() {
    _ui.mainToolBar->setIconSize(fullIconSize);
    _ui.mainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    _ui.action_Show->setVisible(false);
    _ui.action_Collapse->setVisible(true);
}

void Orvandel::CollapseToolbarTriggered() {
    _ui.mainToolBar->setIconSize(collapsedIconSize);
    _ui.mainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    _ui.action_Show->setVisible(true);
    _ui.action_Collapse->setVisible(false);
}

// Goes through the action instead of hiding the dock directly: unchecking it emits toggled,
// ViewLibrariesToggled hides the dock, and the button and the dock agree.
void Orvandel::LibrariesCloseTriggered() {
    if (_ui.action_Libraries->isChecked())
        _ui.action_Libraries->setChecked(false);
}

void Orvandel::TabCloseRequested(int index) {
    // Fetched before removeTab, which shifts the indexes of later tabs. removeTab does not delete
    // the widget, so the page can still be used and must be deleted below.
    QWidget* page = _ui.tabWidget->widget(index);
    _ui.tabWidget->removeTab(index);
    // The path is read from the widget, so this has to stay ahead of the delete.
    if (ComicViewWidget* comic = qobject_cast<ComicViewWidget*>(page))
        Velloran::ComicPasswords::Forget(comic->Path());
    // The home page only leaves the tab bar; Home puts it back.
    if (page && page != _homeWidget)
        delete page;
}

void Orvandel::HomeTriggered() {
    if (_ui.tabWidget->count() > 0 && _ui.tabWidget->widget(0) == _homeWidget) {
        _ui.tabWidget->setCurrentIndex(0);
        return;
    }
    // The same widget is put back after its tab was closed, so the home page returns with its
    // contents and needs no loading.
    _ui.tabWidget->insertTab(0, _homeWidget, QIcon(homeIcon), tr("Home"));
    _ui.tabWidget->setCurrentIndex(0);
}

// The index is not needed, as the selected comic is looked up afresh. Focus goes to the comic so
// that key presses reach it right after the change.
void Orvandel::TabCurrentChanged(int) {
    SetComicInformation();
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->setFocus();
}

// Rebuilds the whole display from the selected comic instead of adjusting it step by step, so it
// may be called at any time and repeatedly. A new action that depends on the comic needs a line
// both in the branch without one and in the part after it.
void Orvandel::SetComicInformation() {
    QAction* const pageActions[] = {_ui.action_FitAll, _ui.action_FitHeight, _ui.action_FitWidth,
                                    _ui.action_FullScreen};
    QAction* const viewActions[] = {_keyMap->Action("OnePage"), _keyMap->Action("TwoPages"),
                                    _keyMap->Action("ZoomIn"),  _keyMap->Action("ZoomOut"),
                                    _keyMap->Action("ZoomReset")};
    QAction* const directionAction = _keyMap->Action("RightToLeft");
    QAction* const offsetAction = _keyMap->Action("SpreadOffset");
    QAction* const pagingActions[] = {_keyMap->Action("PageRight"), _keyMap->Action("PageLeft"),
                                      _keyMap->Action("FirstPage"), _keyMap->Action("LastPage"),
                                      _keyMap->Action("GoToPage")};
    ComicViewWidget* comic = SelectedComicWidget();
    if (!comic) {
        for (QAction* action : pageActions) {
            action->setEnabled(false);
            action->setChecked(false);
        }
        for (QAction* action : viewActions)
            action->setEnabled(false);
        for (QAction* action : pagingActions)
            action->setEnabled(false);
        for (QAction* action : {directionAction, offsetAction}) {
            action->setEnabled(false);
            action->setChecked(false);
        }
        _ui.action_PageBack->setEnabled(false);
        _ui.action_PageFoward->setEnabled(false);
        LayoutActions::Update(*_keyMap, nullptr);
        _fileLabel->setText(tr("Not viewing a comic"));
        _pageLabel->setText(tr("---"));
        _pageLabel->setToolTip(QString());
        setWindowTitle(_plainTitle);
        return;
    }
    for (QAction* action : pageActions)
        action->setEnabled(true);
    const Velloran::ImageState fit = comic->State();
    _ui.action_FitWidth->setChecked(fit == Velloran::ImageStateFitToWidth);
    _ui.action_FitHeight->setChecked(fit == Velloran::ImageStateFitToHeight);
    _ui.action_FitAll->setChecked(fit == Velloran::ImageStateFitToWidthAndHeight);
    for (QAction* action : viewActions)
        action->setEnabled(true);
    directionAction->setEnabled(true);
    directionAction->setChecked(comic->RightToLeft());
    offsetAction->setEnabled(true);
    offsetAction->setChecked(comic->SpreadOffset());
    LayoutActions::Update(*_keyMap, comic);
    bool secondVisible = false;
    // The page is counted from 0, and the call also fills in whether a second page is shown beside
    // it.
    const int page = comic->CurrentPage(secondVisible);
    const int pages = comic->NumberOfPages();
    for (QAction* action : pagingActions)
        action->setEnabled(pages > 0);
    _ui.action_PageBack->setEnabled(page > 0);
    // With 10 pages, Forward goes off at page 9, the last index, and Back at page 0. With no pages
    // the test is against -1, so page 0 leaves Forward off.
    _ui.action_PageFoward->setEnabled(page < pages - 1);
    _fileLabel->setText(tr("File: %1").arg(QString::fromStdString(comic->Path())));
    // A comic that could not be read has no page to count.
    if (pages > 0) {
        // Page index 4 with a second page visible, in a comic of 20, reads "Page: 5/6 of 20"; with
        // one page visible it reads "Page: 5 of 20".
        const QString second = secondVisible ? QString("/%1").arg(page + 2) : QString();
        _pageLabel->setText(tr("Page: %1%2 of %3").arg(page + 1).arg(second).arg(pages));
        _pageLabel->setToolTip(_keyMap->Action("GoToPage")->toolTip());
    } else {
        _pageLabel->setText(tr("No pages"));
        _pageLabel->setToolTip(QString());
    }
    // Both texts go into a single arg call, so a "%2" inside a comic's title is not mistaken for a
    // placeholder.
    setWindowTitle(QStringLiteral("%1 \u2013 %2")
                       .arg(_ui.tabWidget->tabText(_ui.tabWidget->currentIndex()),
                            QString::fromUtf8(DesktopSettings::ApplicationName)));
}

void Orvandel::PageFitAllTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->setState(Velloran::ImageStateFitToWidthAndHeight);
    // Chosen again, the active fit stays on.
    SetComicInformation();
}

void Orvandel::PageFitWidthTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->setState(Velloran::ImageStateFitToWidth);
    // Chosen again, the active fit stays on.
    SetComicInformation();
}

void Orvandel::PageFitHeightTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->setState(Velloran::ImageStateFitToHeight);
    // Chosen again, the active fit stays on.
    SetComicInformation();
}

void Orvandel::PageForwardTriggered() {
    TurnSelectedComic([](ComicViewWidget& comic) { comic.PageForward(); });
}

void Orvandel::PageBackTriggered() {
    TurnSelectedComic([](ComicViewWidget& comic) { comic.PageBack(); });
}

// A turn's target is known before the page is drawn: the paging actions follow it at once.
void Orvandel::TurnSelectedComic(const std::function<void(ComicViewWidget&)>& turn) {
    // The null check and the refresh are kept here for all the paging slots, which pass in only
    // the turn itself.
    ComicViewWidget* comic = SelectedComicWidget();
    if (!comic)
        return;
    turn(*comic);
    SetComicInformation();
}

// The signal's values are ignored because the selected comic is asked instead. A page change in a
// tab in the background thus cannot put its number into the status bar.
void Orvandel::ComicPageChanged(int, bool) { SetComicInformation(); }

void Orvandel::NumberOfComicsChanged(long count) {
    // Replaces the running count that the scan's progress handler writes to the same label.
    _libraryLabel->setText(tr("Library: %1 comic(s)").arg(count));
}

void Orvandel::RecentTriggered() {
    QWidget* button = _ui.mainToolBar->widgetForAction(_ui.action_Recent);
    // The button's geometry is relative to the toolbar, hence the toolbar's mapToGlobal below.
    // Without a button the menu opens at the toolbar's top left corner.
    const QPoint corner = button ? button->geometry().bottomLeft() : QPoint();
    _recentMenu->popup(_ui.mainToolBar->mapToGlobal(corner));
}

void Orvandel::RecentItemSelected(std::string path) { AddComicView(path); }

void Orvandel::OptionsClicked() {
    {
        Options options(this);
        if (options.exec() != QDialog::Accepted)
            return;
    }
    // Reached only when the dialog was confirmed. The key map reloads first, because the key help
    // lists its bindings and the page counter takes its tooltip from one of its actions.
    _keyMap->Reload();
    ShowKeyHelp();
    SetComicInformation();
    ApplyVersionCheckOption();
}

void Orvandel::FullscreenClicked() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->FullScreen();
}

void Orvandel::NextTabTriggered() {
    const int current = _ui.tabWidget->currentIndex();
    // The index is -1 without tabs, so this check also keeps the modulo from dividing by 0. With 3
    // tabs, index 2 goes on to (2 + 1) % 3 = 0, the first.
    if (current >= 0)
        _ui.tabWidget->setCurrentIndex((current + 1) % _ui.tabWidget->count());
}

void Orvandel::SearchLibraryTriggered() {
    // The cast holds because CreateLibraryView built the dock around a LibraryViewContent.
    // FoldersDropped relies on the same, so another content would mean changing both.
    static_cast<LibraryViewContent*>(_libraryDock->ContainedWidget())->FocusSearch();
}

void Orvandel::OnePageTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->setView(Velloran::ImageViewOnePage);
    SetComicInformation();
}

void Orvandel::TwoPagesTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->setView(Velloran::ImageViewTwoPages);
    // The counter names the second page when one is visible, so switching between one and two
    // pages calls for a refresh.
    SetComicInformation();
}

void Orvandel::CloseTabTriggered() {
    const int current = _ui.tabWidget->currentIndex();
    // Takes the same way as the tab's close button, so the home page is kept and a comic's page is
    // deleted.
    if (current >= 0)
        TabCloseRequested(current);
}

// The arrow keys follow the page on screen: in right-to-left reading the next page lies left.
void Orvandel::PageRightTriggered() {
    TurnSelectedComic([](ComicViewWidget& comic) { comic.RightToLeft() ? comic.PageBack() : comic.PageForward(); });
}

void Orvandel::PageLeftTriggered() {
    TurnSelectedComic([](ComicViewWidget& comic) { comic.RightToLeft() ? comic.PageForward() : comic.PageBack(); });
}

void Orvandel::FirstPageTriggered() {
    // First and last are passed on without looking at the reading direction, unlike the two arrow
    // slots above.
    TurnSelectedComic([](ComicViewWidget& comic) { comic.FirstPage(); });
}

void Orvandel::LastPageTriggered() {
    TurnSelectedComic([](ComicViewWidget& comic) { comic.LastPage(); });
}

void Orvandel::GoToPageTriggered() {
    ComicViewWidget* comic = SelectedComicWidget();
    // A count of 0 stands for both no comic and a comic without pages, so past the check below the
    // pointer is known to be valid.
    const int pages = comic ? comic->NumberOfPages() : 0;
    if (pages <= 0)
        return;
    bool secondVisible = false;
    UserDialogs::IntegerRequest request;
    request.parent = this;
    request.title = tr("Go to Page");
    request.label = tr("Page (1 to %1):").arg(pages);
    // The dialog counts from 1 and the comic from 0: the third page is offered as 3 and passed to
    // GoToPage as 2.
    request.value = comic->CurrentPage(secondVisible) + 1;
    request.minimum = 1;
    request.maximum = pages;
    int chosen = 0;
    if (!UserDialogs::GetInteger(request, &chosen))
        return;
    // The clamp repeats the dialog's limits, so the index stays within 0 and pages - 1 whatever
    // number comes back.
    comic->GoToPage(std::clamp(chosen, 1, pages) - 1);
}

// The zoom slots do not refresh the window themselves; the fit buttons follow the FitChanged
// signal connected in ShowProbedComic.
void Orvandel::ZoomInTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->ZoomIn();
}

void Orvandel::ZoomOutTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->ZoomOut();
}

void Orvandel::ZoomResetTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->ZoomReset();
}

void Orvandel::ComicsDropped(const QStringList& paths) {
    // Each path is a request of its own, sent in the order of the list, so a refused file shows
    // its message and the others still open.
    for (const QString& path : paths) {
        ComicLaunchEvent launch(path.toUtf8().constData());
        QCoreApplication::sendEvent(this, &launch);
    }
    // A drop usually starts in another program, which would otherwise keep the keyboard.
    activateWindow();
}

void Orvandel::FoldersDropped(const QStringList& folders) {
    auto* libraries = static_cast<LibraryViewContent*>(_libraryDock->ContainedWidget());
    for (const QString& folder : folders)
        libraries->AddLibraryFolder(folder);
}
