/*
 * Builds one action for each reading command in the command table and keeps the set in step with
 * the selected comic. A triggered action reaches Run, which handles fits, layouts and the page
 * dialog itself and looks the rest up in Steps; page turns and zooming then go to the continuous
 * strip or to the paged session. SetCurrent connects the comic's signals to Changed, where Update
 * sets which actions are enabled and checked before CurrentChanged goes out. In full screen,
 * eventFilter turns key presses into the same actions.
 */
#include "reading/ReadingCommands.h"

#include "commands/CommandTable.h"
#include "commands/KeyMap.h"
#include "ReaderOptions.h"
#include "common/ReaderSettings.h"
#include "common/UserDialogs.h"
#include "reading/ComicView.h"
#include "reading/ComicViewWidget.h"
#include "reading/ContinuousLayout.h"
#include "reading/ContinuousView.h"
#include "reading/ReadingSession.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QToolBar>

#include <algorithm>

namespace {

using CommandTable::Command;
using CommandTable::Kind;

// The continuous view when the comic is read in it: it scrolls to pages and zooms
// against the window's width itself, where the session only turns and fits pages.
ContinuousLayout* Strip(ComicViewWidget& comic) {
    // Null means the comic is read in pages, and callers branch on that. It is asked anew for each
    // command, because the layout can change while the comic stays selected.
    return comic.Session().Continuous() ? comic.Continuous() : nullptr;
}

void Forward(ComicViewWidget& comic) {
    if (ContinuousLayout* strip = Strip(comic))
        strip->NextPage();
    else
        comic.Session().PageForward();
}

void Back(ComicViewWidget& comic) {
    if (ContinuousLayout* strip = Strip(comic))
        strip->PreviousPage();
    else
        comic.Session().PageBack();
}

// A factor of 0 stands for a reset to 1.0 in the strip. The paged session ignores the factor and
// runs the given member function instead. The two factors in use are inverses: 1.0 zoomed in twice
// is 1.5625, and zoomed out twice it is 1.0 again.
void SetZoom(ComicViewWidget& comic, double factor, void (ReadingSession::*paged)()) {
    if (ContinuousLayout* strip = Strip(comic))
        strip->View()->SetZoom(factor > 0 ? strip->View()->Zoom() * factor : 1.0);
    else
        (comic.Session().*paged)();
}

void ShowPage(ComicViewWidget& comic, int page) {
    if (ContinuousLayout* strip = Strip(comic))
        strip->GoToPage(page);
    else
        comic.Session().SetPage(page);
}

// What each reading command does to the selected comic, past choosing a fit or a layout.
using Step = void (*)(ComicViewWidget& comic, bool checked);
// Built on the first call and shared afterwards. The keys have to equal the ids in the command
// table: Run does nothing for an id it can't find here. The flag is the action's new checked
// state, which plain commands ignore.
const std::map<QString, Step>& Steps() {
    static const std::map<QString, Step> steps = {
        {"PageForward", [](ComicViewWidget& comic, bool) { Forward(comic); }},
        {"PageBack", [](ComicViewWidget& comic, bool) { Back(comic); }},
        // The arrow keys follow the page on screen: right to left, the next page lies left.
        // The continuous view reads one way only.
        {"PageRight",
         [](ComicViewWidget& comic, bool) {
             comic.Session().RightToLeft() && !Strip(comic) ? Back(comic) : Forward(comic);
         }},
        {"PageLeft",
         [](ComicViewWidget& comic, bool) {
             comic.Session().RightToLeft() && !Strip(comic) ? Forward(comic) : Back(comic);
         }},
        {"FirstPage",
         [](ComicViewWidget& comic, bool) {
             Strip(comic) ? ShowPage(comic, 0) : comic.Session().FirstPage();
         }},
        {"LastPage",
         [](ComicViewWidget& comic, bool) {
             // With no pages the index would be -1; Update keeps this command disabled then,
             // through NeedsPages.
             Strip(comic) ? ShowPage(comic, comic.Session().NumberOfPages() - 1) : comic.Session().LastPage();
         }},
        {"ZoomIn", [](ComicViewWidget& comic, bool) { SetZoom(comic, 1.25, &ReadingSession::ZoomIn); }},
        {"ZoomOut", [](ComicViewWidget& comic, bool) { SetZoom(comic, 1 / 1.25, &ReadingSession::ZoomOut); }},
        {"ZoomReset", [](ComicViewWidget& comic, bool) { SetZoom(comic, 0, &ReadingSession::ZoomReset); }},
        {"RightToLeft", [](ComicViewWidget& comic, bool on) { comic.Session().SetRightToLeft(on); }},
        {"SpreadOffset", [](ComicViewWidget& comic, bool on) { comic.Session().SetSpreadOffset(on); }},
        {"Magnifier", [](ComicViewWidget& comic, bool on) { comic.SetMagnified(on); }},
        {"PageBrowser", [](ComicViewWidget& comic, bool on) { comic.SetBrowserShown(on); }},
        // An option for every comic, stored at once as the options dialog does.
        {"CropBorders",
         [](ComicViewWidget& comic, bool on) {
             ReaderSettings& settings = comic.Session().Settings();
             settings.SetCropBorders(on);
             settings.Store();
         }},
        {"RotateRight", [](ComicViewWidget& comic, bool) { comic.Session().Rotate(1); }},
        {"RotateLeft", [](ComicViewWidget& comic, bool) { comic.Session().Rotate(-1); }},
        {"FullScreen",
         [](ComicViewWidget& comic, bool) { comic.IsFullScreen() ? comic.LeaveFullScreen() : comic.FullScreen(); }},
    };
    return steps;
}

// The reading buttons of the tool bar, in order.
const char* const ToolBarCommands[] = {"PageBack",    "PageForward",  "FitWidth",       "FitHeight",   "FitAll",
                                       "RightToLeft", "SpreadOffset", "ContinuousView", "CropBorders", "FullScreen"};

// An id that matches none of the tests gets the browser's state, so a new switch command needs a
// test of its own above the last line.
bool SwitchOn(QLatin1String id, const ComicViewWidget& comic) {
    if (id == QLatin1String("RightToLeft"))
        return comic.Session().RightToLeft();
    if (id == QLatin1String("SpreadOffset"))
        return comic.Session().SpreadOffset();
    if (id == QLatin1String("CropBorders"))
        return comic.Session().Settings().CropBorders();
    if (id == QLatin1String("Magnifier"))
        return comic.Magnified();
    return comic.BrowserShown();
}

// PageBack and PageForward are left out because Update gives them stricter tests on the current
// page.
bool NeedsPages(const QString& id) {
    return id == "PageRight" || id == "PageLeft" || id == "FirstPage" || id == "LastPage" || id == "GoToPage";
}

} // namespace

// The settings are used only for their Changed signal and not kept. The window is both the parent
// that owns this object and the parent of the page dialog outside full screen.
ReadingCommands::ReadingCommands(KeyMap& keys, ReaderSettings& settings, QWidget* window)
    : QObject(window), _keys(keys), _window(window) {
    std::map<Kind, QActionGroup*> groups;
    for (const Command& command : CommandTable::Commands()) {
        if (command.section != CommandTable::Section::Reading)
            continue;
        auto* action = new QAction(CommandTable::Translated(command.text), this);
        action->setObjectName(QLatin1String(command.actionName));
        if (command.icon)
            action->setIcon(QIcon(QLatin1String(command.icon)));
        else if (command.kind == Kind::Layout && command.value == Velloran::PageLayoutContinuous)
            action->setIcon(ContinuousLayout::Icon());
        action->setCheckable(command.kind != Kind::Plain);
        // Fits and layouts show the one in use; none is on while the page is zoomed freely.
        if (command.kind == Kind::Fit || command.kind == Kind::Layout) {
            // A reference into the map: the first command of a kind finds null here, and the group
            // made for it is stored for the rest. Fits and layouts so get separate groups, and one
            // of each can be on together.
            QActionGroup*& group = groups[command.kind];
            if (!group) {
                group = new QActionGroup(this);
                // ExclusiveOptional lets Update leave the whole group unchecked. It also lets a
                // click on the checked action clear it, which the refresh at the end of Run puts
                // right.
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            }
            group->addAction(action);
        }
        // The lambda keeps a reference to the table's entry, so the table has to outlive these
        // actions and its entries must not move.
        connect(action, &QAction::triggered, this, [this, &command](bool checked) { Run(command, checked); });
        const QString id = QString::fromLatin1(command.id);
        _actions[id] = action;
        keys.Add(id, action);
    }
    // Cropping is an option of every comic: the options dialog switches it too.
    connect(&settings, &ReaderSettings::Changed, this, [this](ReaderSettings::Option option) {
        if (option == ReaderSettings::Option::CropBorders)
            Update();
    });
    Update();
}

// Null for an id without a reading action; Update relies on this to skip the table's other
// sections.
QAction* ReadingCommands::Action(const QString& id) const {
    const auto found = _actions.find(id);
    return found == _actions.end() ? nullptr : found->second;
}

// Each button goes in before the same action, which keeps the list's order; a null before appends
// at the end. The names in ToolBarCommands have to be ids of reading commands, or Action gives
// null here.
void ReadingCommands::AddToToolBar(QToolBar* toolBar, QAction* before) const {
    for (const char* id : ToolBarCommands)
        toolBar->insertAction(before, Action(QString::fromLatin1(id)));
    toolBar->insertSeparator(before);
}

// Selecting the same comic again only refreshes the actions.
void ReadingCommands::SetCurrent(ComicViewWidget* comic) {
    if (_current != comic) {
        if (_current) {
            // Whatever is connected or installed for a new comic below has to be undone here, or a
            // comic no longer selected would go on driving the actions.
            disconnect(_current, nullptr, this, nullptr);
            disconnect(&_current->Session(), nullptr, this, nullptr);
            _current->PageView().removeEventFilter(this);
            _current->Continuous()->View()->removeEventFilter(this);
        }
        _current = comic;
        if (comic) {
            ReadingSession* session = &comic->Session();
            connect(session, &ReadingSession::Opened, this, &ReadingCommands::Changed);
            connect(session, &ReadingSession::TargetChanged, this, &ReadingCommands::Changed);
            connect(session, &ReadingSession::LayoutChanged, this, &ReadingCommands::Changed);
            connect(session, &ReadingSession::FitChanged, this, &ReadingCommands::Changed);
            connect(comic, &ComicViewWidget::PageChanged, this, &ReadingCommands::Changed);
            connect(comic, &ComicViewWidget::ToolsChanged, this, &ReadingCommands::Changed);
            // Both views are watched, since either can be the one shown as the layout changes;
            // eventFilter checks which it is.
            comic->PageView().installEventFilter(this);
            comic->Continuous()->View()->installEventFilter(this);
        }
    }
    Changed();
}

void ReadingCommands::Changed() {
    // The actions are brought up to date first, so listeners to CurrentChanged read their new
    // state.
    Update();
    emit CurrentChanged();
}

void ReadingCommands::Run(const Command& command, bool checked) {
    // Taken once, so the whole command acts on one comic. The check at the end reads _current
    // again, because the selection may have changed while the command ran, for instance during the
    // page dialog.
    ComicViewWidget* comic = _current;
    if (comic) {
        ReadingSession& session = comic->Session();
        const QString id = QString::fromLatin1(command.id);
        if (command.kind == Kind::Fit) {
            // The meaning of value depends on the kind: a fit mode here, a page layout in the next
            // branch.
            session.SetState(static_cast<Velloran::FitMode>(command.value));
            // Every fit is the window's width in the continuous view: choosing one, even
            // the one already on, undoes the zoom there.
            if (ContinuousLayout* strip = Strip(*comic))
                strip->View()->SetZoom(1.0);
        }
        else if (command.kind == Kind::Layout)
            session.SetView(static_cast<Velloran::PageLayout>(command.value));
        else if (id == QLatin1String("GoToPage"))
            GoToPage(*comic);
        else if (const auto step = Steps().find(id); step != Steps().end())
            step->second(*comic, checked);
    }
    // A turn's target is known before its page is drawn: the actions follow it at once, and
    // a fit chosen again stays on.
    if (_current)
        Changed();
}

void ReadingCommands::GoToPage(ComicViewWidget& comic) {
    ReadingSession& session = comic.Session();
    const int pages = session.NumberOfPages();
    if (pages <= 0)
        return;
    UserDialogs::IntegerRequest request;
    // Over the full-screen page, not behind it.
    request.parent = comic.IsFullScreen() ? comic.ShownView() : _window;
    request.title = tr("Go to Page");
    request.label = tr("Page (1 to %1):").arg(pages);
    // The dialog counts from 1 and the session from 0: page 4 is offered as 5, and an answer of 12
    // goes to page 11.
    request.value = session.CurrentPage() + 1;
    request.minimum = 1;
    request.maximum = pages;
    int chosen = 0;
    // The early return for an empty comic also guarantees that clamp gets a lower bound no greater
    // than its upper one.
    if (UserDialogs::GetInteger(request, &chosen))
        ShowPage(comic, std::clamp(chosen, 1, pages) - 1);
}

void ReadingCommands::Update() {
    ComicViewWidget* comic = _current;
    const ReadingSession* session = comic ? &comic->Session() : nullptr;
    const int pages = session ? session->NumberOfPages() : 0;
    const int page = session ? session->CurrentPage() : -1;
    for (const Command& command : CommandTable::Commands()) {
        QAction* action = Action(QString::fromLatin1(command.id));
        if (!action)
            continue;
        // True only with a comic, and so with a session: the tests below put it first, which keeps
        // the session from being used when null.
        bool enabled = comic != nullptr;
        // In a comic of 10 pages, page 0 turns PageBack off and page 9 turns PageForward off.
        if (QLatin1String(command.id) == QLatin1String("PageBack"))
            enabled = enabled && page > 0;
        else if (QLatin1String(command.id) == QLatin1String("PageForward"))
            enabled = enabled && page < pages - 1;
        else if (NeedsPages(QString::fromLatin1(command.id)))
            enabled = enabled && pages > 0;
        // Pages stand one under another there: no direction, no spreads.
        else if (QLatin1String(command.id) == QLatin1String("RightToLeft") ||
                 QLatin1String(command.id) == QLatin1String("SpreadOffset"))
            enabled = enabled && !session->Continuous();
        action->setEnabled(enabled);

        bool on = false;
        if (session) {
            switch (command.kind) {
            case Kind::Fit:
                on = session->State() == command.value;
                break;
            case Kind::Layout:
                on = session->View() == command.value;
                break;
            case Kind::Switch:
                on = SwitchOn(QLatin1String(command.id), *comic);
                break;
            case Kind::Plain:
                break;
            }
        }
        // setChecked emits toggled but not triggered, and Run is connected to triggered, so
        // showing a state here doesn't run the command again.
        if (action->isCheckable())
            action->setChecked(on);
    }
}

// Keys are taken only in full screen and only from the view on show; a key without a reading
// action goes on to the view as usual.
bool ReadingCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && _current && watched == _current->ShownView() &&
        _current->IsFullScreen()) {
        QAction* action = Action(_keys.CommandFor(static_cast<QKeyEvent*>(event)));
        if (action) {
            // The key of a disabled action is still consumed, so that PageForward's key on the
            // last page, say, doesn't reach the view and do something else there.
            if (action->isEnabled())
                action->trigger();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
