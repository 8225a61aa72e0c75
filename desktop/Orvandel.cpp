/*
 * Runs the main window: it opens comics into tabs, keeps the toolbar and status bar in step with
 * the tab in front, and saves its layout between runs. Paths arrive as a launch event or from the
 * recent menu and meet in AddComicView, which checks the file, probes it for a password and then
 * raises an existing tab or adds one. A change of tab or page leads to SetComicInformation, which
 * reads its data afresh from the selected view. Slots get that view from SelectedComicWidget,
 * which is null on the home page. The construction order matters, because later steps use widgets
 * and connections made by earlier ones.
 */
#include "Orvandel.h"

#include "ComicDockWidget.h"
#include "ComicFile.h"
#include "ComicInfo.h"
#include "ComicLaunchEvent.h"
#include "ComicOpenCheck.h"
#include "ComicPasswordPrompt.h"
#include "ComicPasswords.h"
#include "ComicUtilities.h"
#include "ComicViewWidget.h"
#include "DesktopComicUtilities.h"
#include "EncryptedComicException.h"
#include "LibraryViewContent.h"
#include "Options.h"
#include "RecentComicMenu.h"
#include "UserDialogs.h"
#include "VException.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QSettings>
#include <QTabBar>

#include <memory>

Orvandel* Orvandel::_instance = nullptr;

namespace {

// Source literals and std::string values are taken as UTF-8, so non-ASCII paths and titles survive
// the trip into QString.
QString Text(const char* text) { return QString::fromUtf8(text); }
QString Text(const std::string& text) { return QString::fromUtf8(text.c_str()); }
// Lets Text() wrap a value that is already a QString, so callers need not care which string type a
// constant has.
[[maybe_unused]] QString Text(const QString& text) { return text; }

// RestoreLayout and closeEvent, or OpenTriggered on its own, read and write these keys. Renaming
// one orphans the value users have stored, and the default applies again.
const char* const openDirectoryKey = "Desktop/OpenDirectory";
const char* const stateKey = "MainWindow/State";
const char* const geometryKey = "MainWindow/Geometry";
const char* const menuFullKey = "MainWindow/MenuFull";
const char* const tabsKey = "MainWindow/Tabs";
const char* const homeIcon = ":/Orvandel/Resources/Home.png";

// Lists a comic once before its tab opens: asks for its password where it needs
// one and reads its ComicInfo.xml. False, with the reason in `failure`, when the
// comic cannot be listed or the user gave up on the password.
bool ProbeComic(QWidget* parent, const std::string& path, Velloran::ComicInfo& info, QString& failure) {
    using Velloran::ComicFile;
    try {
        // The whole probe runs inside the callback, so an EncryptedComicException leaving it
        // reaches Unlock rather than the handlers at the bottom of this function.
        const bool unlocked = ComicPasswordPrompt::Unlock(parent, path, [&] {
            std::unique_ptr<ComicFile> comic(ComicFile::CreateComicFile(path.c_str()));
            comic->Initialize();
            // Entries, not headers, may be what is locked: one page read tells.
            Velloran::VByteArray bytes;
            // A comic with no pages has nothing to test, so it goes straight on to the
            // ComicInfo.xml step.
            if (comic->NumberOfPages() > 0) {
                try {
                    comic->GetTitleImage(bytes);
                } catch (const Velloran::EncryptedComicException&) {
                    // Must come before the catch-all: swallowed there, a locked page would pass
                    // for a damaged one and the comic would open without its password.
                    throw;
                } catch (...) {
                    // A damaged page is the page view's to show.
                }
            }
            try {
                // Parse runs only when the comic supplied the information. Malformed XML is logged
                // and does not stop the comic from opening.
                if (comic->GetComicInformation(bytes) &&
                    !Velloran::ComicInfo::Parse(std::string(bytes.ConstData(), bytes.Size()), info))
                    qWarning() << "Ignoring the malformed ComicInfo.xml of" << QString::fromUtf8(path.c_str());
            } catch (const Velloran::EncryptedComicException&) {
                throw;
            } catch (...) {
                qWarning() << "Ignoring the unreadable ComicInfo.xml of" << QString::fromUtf8(path.c_str());
            }
        });
        if (!unlocked)
            failure = QCoreApplication::translate("Orvandel", "The comic was not opened without its password.");
        return unlocked;
    } catch (const std::exception& e) {
        // The message text itself is the translation key. With no matching entry in the "Orvandel"
        // context, translate() returns it unchanged.
        failure = QCoreApplication::translate("Orvandel", e.what());
    } catch (...) {
        // The ZIP reader's own exception is not a std::exception.
        failure = QCoreApplication::translate("Orvandel", "The file could not be read.");
    }
    // Reached only through the two handlers above, so `failure` has been set by then.
    return false;
}

const QSize fullIconSize(46, 20);
const QSize collapsedIconSize(16, 16);

} // namespace

// Each access builds its own short-lived store, so values are flushed when it goes.
#define TESSARINE_SETTINGS(name)                                                                    \
    QSettings name(QSettings::UserScope, Text(DesktopComicUtilities::CompanyName),                 \
                   Text(DesktopComicUtilities::ApplicationName))

// The order is a dependency chain. setupUi creates what every later step touches; CreateStatusBar
// makes the label CreateLibraryView writes to; MakeConnections needs the dock and the recent menu;
// RestoreLayout comes last because it triggers actions and relies on their slots being connected.
Orvandel::Orvandel(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {
    _instance = this;
    _ui.setupUi(this);
    setWindowTitle(windowTitle().replace("{VERSION}", Text(DesktopComicUtilities::VersionString)));
    CreateStatusBar();
    InitializeButtons();
    CreateLibraryView();
    CreateHomeView();
    MakeConnections();
    RestoreLayout();
}

Orvandel::~Orvandel() {
    // A window built later takes over _instance. Without this test, destroying the older one would
    // clear the pointer to the newer.
    if (_instance == this)
        _instance = nullptr;
}

void Orvandel::CreateStatusBar() {
    _fileLabel = new QLabel(this);
    _fileLabel->setObjectName("fileLabel");
    _fileLabel->setMargin(3);
    QSizePolicy filePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    filePolicy.setHorizontalStretch(1);
    _fileLabel->setSizePolicy(filePolicy);

    _pageLabel = new QLabel(this);
    _pageLabel->setObjectName("pageLabel");
    _pageLabel->setMargin(3);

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
    // insertWidget places the spacer before action_Show, so that action and whatever follows it
    // are pushed outwards.
    _ui.mainToolBar->insertWidget(_ui.action_Show, spacer);
    // Set before MakeConnections, so ViewTabsToggled does not run here. RestoreLayout counts on
    // this checked state when it triggers the action to hide the tabs.
    _ui.action_Labels->setChecked(true);
    _recentMenu = new RecentComicMenu(_ui.mainToolBar);
}

void Orvandel::CreateLibraryView() {
    LibraryViewContent* content = new LibraryViewContent(nullptr);
    _libraryDock = new ComicDockWidget(content, tr("Libraries"), this);
    // Signals sent while the panel was being constructed had no receiver yet, so the label is also
    // filled once by hand below.
    connect(content, &LibraryViewContent::NumberOfComicsChanged, this, &Orvandel::NumberOfComicsChanged);
    // While the libraries are walked the label counts what was found so far.
    const auto scanning = [this](long count) { _libraryLabel->setText(tr("Scanning Comics: %L1 comics\u2026").arg(count)); };
    connect(content, &LibraryViewContent::ScanProgress, this, scanning);
    if (content->IsScanning())
        scanning(content->NumberOfComicsInLibrary());
    else
        NumberOfComicsChanged(content->NumberOfComicsInLibrary());
    addDockWidget(Qt::LeftDockWidgetArea, _libraryDock);
    _ui.action_Libraries->setChecked(true);
}

void Orvandel::CreateHomeView() {
    // Remembered while the home page is still the first tab. TabCloseRequested compares against
    // this pointer to spare the page from deletion, and HomeTriggered needs it to put the page
    // back.
    _homeWidget = _ui.tabWidget->widget(0);
    QFile page(":/Orvandel/HomePage.htm");
    if (page.open(QIODevice::ReadOnly)) {
        QString html = QString::fromUtf8(page.readAll());
        html.replace("{VERSION}", Text(DesktopComicUtilities::VersionString));
        _ui.textBrowserHome->setHtml(html);
    }
    _ui.textBrowserUpdate->Initialize();
}

void Orvandel::MakeConnections() {
    // The two view switches listen to toggled rather than triggered, so a setChecked() from code,
    // as in LibrariesCloseTriggered, takes effect just like a click.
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
    connect(_ui.action_FitAll, &QAction::triggered, this, &Orvandel::PageFitAllTriggered);
    connect(_ui.action_FitHeight, &QAction::triggered, this, &Orvandel::PageFitHeightTriggered);
    connect(_ui.action_FitWidth, &QAction::triggered, this, &Orvandel::PageFitWidthTriggered);
    connect(_ui.action_PageBack, &QAction::triggered, this, &Orvandel::PageBackTriggered);
    connect(_ui.action_PageFoward, &QAction::triggered, this, &Orvandel::PageForwardTriggered);
    connect(_libraryDock, &ComicDockWidget::closeTriggered, this, &Orvandel::LibrariesCloseTriggered);
    connect(_recentMenu, &RecentComicMenu::RecentClicked, this, &Orvandel::RecentItemSelected);
    connect(_ui.actionOptions, &QAction::triggered, this, &Orvandel::OptionsClicked);
    connect(_ui.action_FullScreen, &QAction::triggered, this, &Orvandel::FullscreenClicked);
}

void Orvandel::RestoreLayout() {
    TESSARINE_SETTINGS(settings);
    // On a first run nothing is stored, and the layout set up by the constructor stands. The
    // version 0 passed to restoreState must equal the one closeEvent gives saveState, or Qt
    // rejects the stored state.
    if (settings.contains(stateKey))
        restoreState(settings.value(stateKey).toByteArray(), 0);
    if (settings.contains(geometryKey))
        restoreGeometry(settings.value(geometryKey).toByteArray());
    // Both flags default to true, which matches the window as built, so only a stored false has to
    // act. Triggering the actions runs the same slots as a click: Collapse shrinks the toolbar,
    // and Labels flips from checked to unchecked and hides the tabs.
    if (!settings.value(menuFullKey, true).toBool())
        _ui.action_Collapse->trigger();
    if (!settings.value(tabsKey, true).toBool())
        _ui.action_Labels->trigger();
}

bool Orvandel::event(QEvent* event) {
    // The type test is what makes the static_cast valid. AddComicView has finished by the time the
    // event goes on to QMainWindow.
    if (event->type() == ComicLaunchEvent::Event)
        AddComicView(static_cast<ComicLaunchEvent*>(event)->Path());
    return QMainWindow::event(event);
}

// Opens a comic or raises the tab that already shows it. Each failure is reported in a message box
// and returns before the tabs or the recent list have been touched.
void Orvandel::AddComicView(std::string path) {
    using Velloran::ComicFile;
    const int kind = ComicFile::ClassifyFileExtension(
        Velloran::ComicUtilities::GetFileExtension(path.c_str()).c_str());
    // The extension is checked first: a missing text file is "not a comic", not "gone".
    if (kind == ComicFile::ComicFileTypeUnknown) {
        ShowOpenError(tr("The specified file is not a recognized comic file."));
        return;
    }
    const QString comicPath = Text(path);
    try {
        // Runs even for a comic that is already open, so a file that no longer passes gives an
        // error instead of raising its tab.
        Velloran::ComicOpenCheck::Check(path);
    } catch (const Velloran::VException& e) {
        ShowOpenError(tr(e.what()));
        return;
    }
    // Any recognized kind other than RAR gets the ZIP icon.
    const QIcon icon(kind == ComicFile::ComicFileTypeRar ? ":/Orvandel/Resources/FileRar.png"
                                                         : ":/Orvandel/Resources/FileZip.png");

    int index = -1;
    // The cast yields null for the home page, which is thereby skipped. Paths that differ only in
    // letter case count as the same comic, and the loop stops at the first match.
    for (int i = 0; i < _ui.tabWidget->count() && index < 0; ++i) {
        ComicViewWidget* comic = qobject_cast<ComicViewWidget*>(_ui.tabWidget->widget(i));
        if (comic && Text(comic->Path()).compare(comicPath, Qt::CaseInsensitive) == 0)
            index = i;
    }
    if (index < 0) {
        Velloran::ComicInfo info;
        QString failure;
        // Probing happens before the view exists, so a refused password or an unreadable file
        // leaves no half-made tab behind. A comic that already has a tab skips this step.
        if (!ProbeComic(this, path, info, failure)) {
            ShowOpenError(failure);
            return;
        }
        ComicViewWidget* comic = new ComicViewWidget(path.c_str(), this);
        connect(comic, &ComicViewWidget::PageChanged, this, &Orvandel::ComicPageChanged);
        // Read by the view's reading direction.
        comic->setProperty("rightToLeft", info.rightToLeft);
        // completeBaseName drops only the last suffix: "Tales.01.cbz" becomes "Tales.01", which
        // keeps the issue number for the title.
        const std::string name = QFileInfo(comicPath).completeBaseName().toUtf8().toStdString();
        const std::string described = info.DisplayName();
        // The name from ComicInfo.xml wins, and then it is also the tooltip. When it is empty, the
        // title is derived from the file name and the tooltip stays empty.
        const QString title = Text(described.empty() ? Velloran::ComicUtilities::GetPrettyComicName(name) : described);
        index = _ui.tabWidget->addTab(comic, icon, title);
        _ui.tabWidget->setTabToolTip(index, described.empty() ? QString() : title);
    }
    // If this changes the current tab, TabCurrentChanged refreshes the labels and gives the view
    // the focus.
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

// Null when no tab is open or the one in front is not a comic, so callers must test the result.
ComicViewWidget* Orvandel::SelectedComicWidget() const {
    if (_ui.tabWidget->count() == 0)
        return nullptr;
    return qobject_cast<ComicViewWidget*>(_ui.tabWidget->currentWidget());
}

// Commands with an action go through trigger(), so a checkable action such as Libraries updates
// its check mark along with its effect. Only Command::None is passed to the base class; other keys
// count as handled here.
void Orvandel::keyPressEvent(QKeyEvent* event) {
    using Command = DesktopComicUtilities::KeyCommand;
    ComicViewWidget* comic = SelectedComicWidget();
    switch (DesktopComicUtilities::CheckKeyCombination(event)) {
    case Command::None:
        QMainWindow::keyPressEvent(event);
        break;
    case Command::Quit:
        _ui.action_Close->trigger();
        break;
    case Command::Home:
        _ui.action_Home->trigger();
        break;
    case Command::FullScreen:
        _ui.action_FullScreen->trigger();
        break;
    case Command::PageForward:
        _ui.action_PageFoward->trigger();
        break;
    case Command::PageBack:
        _ui.action_PageBack->trigger();
        break;
    case Command::FitWidth:
        _ui.action_FitWidth->trigger();
        break;
    case Command::FitHeight:
        _ui.action_FitHeight->trigger();
        break;
    case Command::FitAll:
        _ui.action_FitAll->trigger();
        break;
    case Command::ToggleLibraries:
        _ui.action_Libraries->trigger();
        break;
    case Command::ToggleTabs:
        _ui.action_Labels->trigger();
        break;
    case Command::NextTab: {
        const int current = _ui.tabWidget->currentIndex();
        // The index is -1 when no tab is open, which also keeps the modulo away from a count of
        // zero. With three tabs, index 2 gives (2 + 1) % 3 = 0, back to the first.
        if (current >= 0)
            _ui.tabWidget->setCurrentIndex((current + 1) % _ui.tabWidget->count());
        break;
    }
    case Command::OpenComic:
        _ui.action_Open->trigger();
        break;
    case Command::SearchLibrary:
        // The unchecked cast holds only because CreateLibraryView put a LibraryViewContent into
        // this dock. Giving the dock other content means changing this line too.
        static_cast<LibraryViewContent*>(_libraryDock->ContainedWidget())->FocusSearch();
        break;
    case Command::OnePage:
        if (comic)
            comic->setView(Velloran::ImageViewOnePage);
        break;
    case Command::TwoPages:
        if (comic)
            comic->setView(Velloran::ImageViewTwoPages);
        break;
    case Command::ShowRecent:
        RecentTriggered();
        break;
    case Command::ShowOptions:
        OptionsClicked();
        break;
    case Command::CloseComic: {
        const int current = _ui.tabWidget->currentIndex();
        if (current >= 0)
            TabCloseRequested(current);
        break;
    }
    }
}

void Orvandel::paintEvent(QPaintEvent* event) { QMainWindow::paintEvent(event); }

void Orvandel::closeEvent(QCloseEvent* event) {
    {
        // The inner scope destroys the store, and so flushes it, before the base class handles the
        // close.
        TESSARINE_SETTINGS(settings);
        settings.setValue(stateKey, saveState(0));
        settings.setValue(geometryKey, saveGeometry());
        // CollapseToolbarTriggered and ShowToolbarTriggered swap the two actions, so a visible
        // Collapse means the toolbar is at full size.
        settings.setValue(menuFullKey, _ui.action_Collapse->isVisible());
        settings.setValue(tabsKey, _ui.action_Labels->isChecked());
    }
    QMainWindow::closeEvent(event);
}

// The check mark is synchronized here because a child widget does not report itself visible until
// its window is shown; in the constructor isVisible() would be false.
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
    QString directory;
    {
        // Scoped so that no settings store stays open while the file dialog is up.
        TESSARINE_SETTINGS(settings);
        directory = settings.value(openDirectoryKey).toString();
    }
    UserDialogs::FileRequest request;
    request.parent = this;
    request.caption = tr("Open Comic");
    request.directory = directory;
    request.filter = tr("Comic Files (*.cbz *.zip *.cbr *.rar *.cb7 *.7z *.cbt *.tar *.pdf)");
    const QString file = UserDialogs::GetOpenFileName(request);
    if (file.isEmpty())
        return;
    ComicLaunchEvent launch(file.toUtf8().constData());
    // sendEvent delivers at once and takes no ownership, so the event may live on the stack;
    // postEvent would need a heap object. The folder is saved after AddComicView returns, even if
    // the comic failed to open.
    QCoreApplication::sendEvent(this, &launch);
    TESSARINE_SETTINGS(settings);
    settings.setValue(openDirectoryKey, QFileInfo(file).absolutePath());
}

void Orvandel::CloseTriggered() { close(); }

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

void Orvandel::LibrariesCloseTriggered() {
    // Unchecking emits toggled, and ViewLibrariesToggled then hides the dock, so the toolbar
    // button and the dock stay in step.
    if (_ui.action_Libraries->isChecked())
        _ui.action_Libraries->setChecked(false);
}

void Orvandel::TabCloseRequested(int index) {
    QWidget* page = _ui.tabWidget->widget(index);
    // removeTab does not delete the page. It can emit currentChanged, so TabCurrentChanged may run
    // here while the page is still alive. The password is forgotten before the delete because the
    // path is read from the view.
    _ui.tabWidget->removeTab(index);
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
    // Closing the tab discarded its icon and title, so both are supplied again.
    _ui.tabWidget->insertTab(0, _homeWidget, QIcon(homeIcon), tr("Home"));
    _ui.tabWidget->setCurrentIndex(0);
}

// The index is ignored in favour of the selected view. When the last tab closes there is none, and
// SetComicInformation falls back to its idle texts.
void Orvandel::TabCurrentChanged(int) {
    SetComicInformation();
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->setFocus();
}

void Orvandel::SetComicInformation() {
    QAction* const pageActions[] = {_ui.action_FitAll, _ui.action_FitHeight, _ui.action_FitWidth,
                                    _ui.action_FullScreen};
    ComicViewWidget* comic = SelectedComicWidget();
    if (!comic) {
        for (QAction* action : pageActions)
            action->setEnabled(false);
        _ui.action_PageBack->setEnabled(false);
        _ui.action_PageFoward->setEnabled(false);
        _fileLabel->setText(tr("Not viewing a comic"));
        _pageLabel->setText(tr("---"));
        return;
    }
    for (QAction* action : pageActions)
        action->setEnabled(true);
    bool secondVisible = false;
    const int page = comic->CurrentPage(secondVisible);
    const int pages = comic->NumberOfPages();
    // Pages count from 0, so page 0 has nothing before it and pages - 1 has nothing after it. In a
    // one-page comic both buttons are disabled.
    _ui.action_PageBack->setEnabled(page > 0);
    _ui.action_PageFoward->setEnabled(page < pages - 1);
    _fileLabel->setText(tr("File: %1").arg(Text(comic->Path())));
    // With page 4 and a second page visible in a comic of 20, this gives "/6", and the label reads
    // "Page: 5/6 of 20".
    const QString second = secondVisible ? QString("/%1").arg(page + 2) : QString();
    _pageLabel->setText(tr("Page: %1%2 of %3").arg(page + 1).arg(second).arg(pages));
}

void Orvandel::PageFitAllTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->setState(Velloran::ImageStateFitToWidthAndHeight);
}

void Orvandel::PageFitWidthTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->setState(Velloran::ImageStateFitToWidth);
}

void Orvandel::PageFitHeightTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->setState(Velloran::ImageStateFitToHeight);
}

void Orvandel::PageForwardTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->PageForward();
}

void Orvandel::PageBackTriggered() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->PageBack();
}

// The arguments are ignored and the selected view is asked instead, so a signal from a tab in the
// background cannot put its page number in the status bar.
void Orvandel::ComicPageChanged(int, bool) { SetComicInformation(); }

void Orvandel::NumberOfComicsChanged(long count) {
    _libraryLabel->setText(tr("Library: %1 comic(s)").arg(count));
}

void Orvandel::RecentTriggered() {
    QWidget* button = _ui.mainToolBar->widgetForAction(_ui.action_Recent);
    // The button's geometry is relative to the toolbar, hence mapToGlobal on the toolbar below. If
    // the action has no widget there, the menu opens at the toolbar's top left corner.
    const QPoint corner = button ? button->geometry().bottomLeft() : QPoint();
    _recentMenu->popup(_ui.mainToolBar->mapToGlobal(corner));
}

// The path is held by value, so it stays valid while AddComicView updates the very menu that sent
// it.
void Orvandel::RecentItemSelected(std::string path) { AddComicView(path); }

void Orvandel::OptionsClicked() {
    Options options(this);
    // Blocks until the dialog closes. The result is not needed, since the dialog applies its
    // changes in its own accept().
    options.exec();
}

void Orvandel::FullscreenClicked() {
    if (ComicViewWidget* comic = SelectedComicWidget())
        comic->FullScreen();
}
