#include "reading/ComicViewWidget.h"

#include "document/ComicDocument.h"
#include "reading/ContinuousLayout.h"
#include "reading/ContinuousView.h"
#include "reading/ReadingSession.h"

#include <cmath>
#include <utility>

namespace {

// The strip's gap when the option asks for one.
constexpr int StripGap = 12;

} // namespace

ComicViewWidget::ComicViewWidget(const char* path, ReaderSettings& settings, QWidget* parent)
    : ComicViewWidget(std::string(path ? path : ""), nullptr, settings, parent) {}

ComicViewWidget::ComicViewWidget(const std::string& path, std::shared_ptr<const ComicDocument> document,
                                 ReaderSettings& settings, QWidget* parent, EarlyPage early)
    : QWidget(parent), _path(path), _settings(settings), _session(new ReadingSession(settings, this)) {
    _ui.setupUi(this);
    _viewIndex = _ui.horizontalLayout->indexOf(_ui.graphicsView);
    _ui.graphicsView->SetSession(_session);
    _continuous = new ContinuousLayout(_session, this);
    _ui.horizontalLayout->insertWidget(_viewIndex + 1, _continuous->View(), 1);
    _toolButton3 = new QToolButton(this);
    _toolButton3->setObjectName(QStringLiteral("toolButton3"));
    _toolButton3->setToolTip(tr("Show the pages one under another"));
    _toolButton3->setIcon(ContinuousLayout::Icon());
    _toolButton3->setIconSize(_ui.toolButton2->iconSize());
    _toolButton3->setCheckable(true);
    _ui.verticalLayout->insertWidget(_ui.verticalLayout->indexOf(_ui.toolButton2) + 1, _toolButton3);

    _session->OpenRemembered(_path, std::move(document), std::move(early));
    _layoutChosen = _session->LayoutRemembered();
    _openOffset = _session->Offset();
    _ui.widgetBrowser->SetSettings(settings);
    _ui.widgetBrowser->SetComic(_path.c_str());
    _ui.widgetBrowser->SetLoader(_session->Loader());
    _ui.widgetBrowser->hide();

    ApplyViewOptions();
    ApplyLayout();
    // A comic of tall strips opens in the continuous view until the reader picks a layout.
    if (!_layoutChosen && !_session->Continuous()) {
        connect(_continuous, &ContinuousLayout::StripGuessed, this, [this](bool strip) {
            if (!strip || _layoutChosen)
                return;
            setView(Velloran::PageLayoutContinuous);
            emit PageChanged(_session->CurrentPage(), false); // the window's actions follow
        });
        _continuous->GuessStrip();
    }
    connect(_continuous, &ContinuousLayout::PlaceChanged, this, &ComicViewWidget::ContinuousPlaceChanged);
    connect(_continuous->View(), &ContinuousView::ZoomChanged, this, &ComicViewWidget::ScaleChanged);
    connect(_continuous->View(), &ContinuousView::ViewClosed, this, &ComicViewWidget::ComicViewClosed);
    connect(&_settings, &ReaderSettings::Changed, this, [this](ReaderSettings::Option option) {
        using Option = ReaderSettings::Option;
        if (option == Option::CropBorders || option == Option::ContinuousGap || option == Option::EnlargeSmallPages ||
            option == Option::BackgroundColor || option == Option::PageMemoryBudget)
            ApplyViewOptions();
    });

    connect(_session, &ReadingSession::ScaleChanged, this, &ComicViewWidget::ScaleChanged);
    connect(_ui.graphicsView, &ComicView::ViewClosed, this, &ComicViewWidget::ComicViewClosed);
    connect(_ui.sliderZoom, &QSlider::valueChanged, this, &ComicViewWidget::SlideValueChanged);
    connect(_ui.toolButtonBrowser, &QToolButton::toggled, this, &ComicViewWidget::BrowseToggled);
    connect(_ui.widgetBrowser, &PageBrowserView::PageSelected, this, &ComicViewWidget::BrowserPageSelected);
    connect(_ui.graphicsView, &ComicView::UserPageChange, this, &ComicViewWidget::ViewUserPageChange);
    connect(_ui.toolButton1, &QToolButton::clicked, this, &ComicViewWidget::OnePageClicked);
    connect(_ui.toolButton2, &QToolButton::clicked, this, &ComicViewWidget::TwoPageClicked);
    connect(_toolButton3, &QToolButton::clicked, this, [this] { setView(Velloran::PageLayoutContinuous); });
    connect(_ui.toolButtonMagnify, &QToolButton::toggled, this, &ComicViewWidget::MagnifyToggled);
    connect(_ui.graphicsView, &ComicView::MagnificationChanged, this, &ComicViewWidget::ComicViewMagnifyToggled);
    // Turns land when their pages are decoded; the browser, the page memory and the
    // window follow what is on screen.
    connect(_ui.graphicsView, &ComicView::PageShown, this, &ComicViewWidget::ViewPageShown);
    connect(_session, &ReadingSession::LayoutChanged, this, [this] {
        // A layout switched to or from the continuous view is the reader's: no guess overrides it.
        if (_session->Continuous() != _continuous->Shown())
            _layoutChosen = true;
        ApplyLayout();
    });
    // Every fit is the window's width in the continuous view.
    connect(_session, &ReadingSession::FitChanged, this, [this](Velloran::FitMode state) {
        if (_session->Continuous() && state != Velloran::FitModeScaled)
            _continuous->View()->SetZoom(1.0);
    });
    // A rotation turns the strip too.
    connect(_session, &ReadingSession::ZoomChanged, this, [this] {
        if (_continuous->View()->Rotation() != _session->Rotation())
            _continuous->View()->SetRotation(_session->Rotation());
    });

    ScaleChanged(_session->ScaleFactor());
    setFocusProxy(_ui.graphicsView);
}

ComicViewWidget::~ComicViewWidget() {
    // In full screen the view is a window of its own, not our child: it must not outlive its tab.
    if (_ui.graphicsView && _ui.graphicsView->parentWidget() != this)
        delete _ui.graphicsView;
    if (_continuous->View()->parentWidget() != this)
        delete _continuous->View();
}

int ComicViewWidget::CurrentPage(bool& secondVisible) const {
    secondVisible = _ui.graphicsView->SecondPageVisible();
    return _session->CurrentPage();
}

void ComicViewWidget::ViewPageShown(int page, bool) {
    // A choice in the browser or a user's turn announces itself.
    if (_choosingPage || _ui.graphicsView->InUserTurn())
        return;
    // The first page shown tells the window the comic's page count.
    if (_announcedPage < 0) {
        // Nothing turned yet: only the window learns the page count, nothing is stored.
        _announcedPage = page;
        bool secondVisible = false;
        CurrentPage(secondVisible);
        _ui.widgetBrowser->SelectPage(page, secondVisible);
        emit PageChanged(page, secondVisible);
    } else if (page != _announcedPage) {
        AnnouncePageChange();
    }
}

void ComicViewWidget::AnnouncePageChange() {
    const int page = _session->CurrentPage();
    _announcedPage = page;
    const bool secondVisible = _ui.graphicsView->SecondPageVisible();
    _ui.widgetBrowser->SelectPage(page, secondVisible);
    emit PageChanged(page, secondVisible);
}

void ComicViewWidget::setView(Velloran::PageLayout view) {
    _layoutChosen = true;
    _session->SetView(view); // remembered as the session announces the choice
    ApplyLayout();
}

QWidget* ComicViewWidget::ShownView() const {
    if (_session->Continuous())
        return _continuous->View();
    return _ui.graphicsView;
}

// The page view or the continuous view, whichever the session's layout asks for.
void ComicViewWidget::ApplyLayout() {
    const bool continuous = _session->Continuous();
    // The checkable buttons act as a set, also when a click turned the active one off.
    _ui.toolButton1->setChecked(!continuous && _session->View() != Velloran::PageLayoutTwoPages);
    _ui.toolButton2->setChecked(_session->View() == Velloran::PageLayoutTwoPages);
    _toolButton3->setChecked(continuous);
    _ui.widgetBrowser->SetRightToLeft(_session->RightToLeft());
    ContinuousView* strip = _continuous->View();
    if (continuous == _continuous->Shown())
        return;
    // Full screen belongs to whichever view is shown: the old view comes home before
    // the switch, or it would stay a parentless window with the new one hidden.
    const bool fullScreen = IsFullScreen();
    if (fullScreen)
        LeaveFullScreen();
    // The window's focus widget, kept also while the window is not active yet.
    QWidget* focus = window()->focusWidget();
    const bool focused = focus == _ui.graphicsView || focus == strip || focus == this;
    if (continuous) {
        _ui.graphicsView->hide();
        strip->show();
        const int page = std::max(0, _session->CurrentPage());
        _continuous->Show(page, std::exchange(_openOffset, 0));
        ScaleChanged(strip->Zoom());
    } else {
        _continuous->Hide();
        strip->hide();
        _ui.graphicsView->show();
        ScaleChanged(_session->ScaleFactor());
    }
    setFocusProxy(ShownView());
    if (fullScreen)
        FullScreen();
    if (focused || fullScreen)
        ShownView()->setFocus();
}

void ComicViewWidget::ApplyViewOptions() {
    ContinuousView* strip = _continuous->View();
    // Kept bands take three quarters: bands in flight and the rows being decoded need the rest.
    strip->SetMemoryBudget(_settings.PageMemoryBudget() / 4 * 3);
    strip->SetGap(_settings.ContinuousGap() ? StripGap : 0);
    strip->SetEnlargeSmallPages(_settings.EnlargeSmallPages());
    strip->SetBackground(_settings.BackgroundColor());
    strip->SetRotation(_session->Rotation());
    _continuous->SetCropSides(_settings.CropBorders());
}

int ComicViewWidget::Rotation() const { return _session->Rotation(); }

void ComicViewWidget::ContinuousPlaceChanged(int page, qint64) {
    // The session remembers the place itself.
    if (page != _announcedPage)
        AnnouncePageChange();
}

void ComicViewWidget::FullScreen() {
    QWidget* view = ShownView();
    view->hide();
    view->setParent(nullptr);
    view->setWindowModality(Qt::ApplicationModal);
    view->showFullScreen();
}

void ComicViewWidget::LeaveFullScreen() {
    for (QWidget* view : {static_cast<QWidget*>(_ui.graphicsView), static_cast<QWidget*>(_continuous->View())}) {
        if (view->parentWidget() != this)
            view->close();
    }
}

bool ComicViewWidget::IsFullScreen() const {
    return _ui.graphicsView->parentWidget() != this || _continuous->View()->parentWidget() != this;
}

bool ComicViewWidget::Magnified() const { return _ui.toolButtonMagnify->isChecked(); }

void ComicViewWidget::SetMagnified(bool on) { _ui.toolButtonMagnify->setChecked(on); }

bool ComicViewWidget::BrowserShown() const { return _ui.toolButtonBrowser->isChecked(); }

void ComicViewWidget::SetBrowserShown(bool shown) { _ui.toolButtonBrowser->setChecked(shown); }

void ComicViewWidget::ComicViewClosed() {
    QWidget* view = qobject_cast<QWidget*>(sender());
    if (!view)
        return;
    view->setParent(this);
    _ui.horizontalLayout->insertWidget(view == _ui.graphicsView ? _viewIndex : _viewIndex + 1, view,
                                       view == _ui.graphicsView ? 0 : 1);
    view->setWindowModality(Qt::NonModal);
    view->showNormal();
}

void ComicViewWidget::ScaleChanged(double scale) {
    const int value = static_cast<int>(scale * 100);
    if (_ui.sliderZoom->value() != value)
        _ui.sliderZoom->setValue(value);
}

void ComicViewWidget::SlideValueChanged(int) {
    if (!isVisible())
        return;
    if (_session->Continuous()) {
        // The slider echoing the view's own zoom back changes nothing.
        ContinuousView* strip = _continuous->View();
        if (std::lround(strip->Zoom() * 100) != _ui.sliderZoom->value())
            strip->SetZoom(_ui.sliderZoom->value() / 100.0);
        return;
    }
    _session->SetScaleFactor(_ui.sliderZoom->value() / 100.0);
}

void ComicViewWidget::BrowseToggled(bool checked) {
    if (checked) {
        _ui.widgetBrowser->LoadComic();
        _ui.widgetBrowser->show();
        _ui.widgetBrowser->SelectPage(_session->CurrentPage(), _ui.graphicsView->SecondPageVisible());
    } else {
        _ui.widgetBrowser->hide();
    }
    emit ToolsChanged();
}

void ComicViewWidget::BrowserPageSelected(int page) {
    if (_session->Continuous()) {
        _continuous->GoToPage(page);
        return;
    }
    _choosingPage = true;
    _session->SetPage(page);
    _choosingPage = false;
    // A page still decoding is announced once it shows.
    if (!_ui.graphicsView->Waiting())
        AnnouncePageChange();
}

void ComicViewWidget::ViewUserPageChange() {
    // The click is reported also when it turned nothing; a page still decoding is
    // announced once it shows.
    if (!_ui.graphicsView->Waiting())
        AnnouncePageChange();
}

void ComicViewWidget::OnePageClicked() { setView(Velloran::PageLayoutOnePage); }

void ComicViewWidget::TwoPageClicked() { setView(Velloran::PageLayoutTwoPages); }

void ComicViewWidget::MagnifyToggled(bool checked) {
    _ui.graphicsView->SetMagnified(checked);
    emit ToolsChanged();
}

void ComicViewWidget::ComicViewMagnifyToggled(bool magnify) { _ui.toolButtonMagnify->setChecked(magnify); }
