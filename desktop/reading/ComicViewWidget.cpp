#include "reading/ComicViewWidget.h"

#include "document/ComicDocument.h"
#include "reading/ReadingSession.h"

ComicViewWidget::ComicViewWidget(const char* path, QWidget* parent)
    : ComicViewWidget(std::string(path ? path : ""), nullptr, parent) {}

ComicViewWidget::ComicViewWidget(const std::string& path, std::shared_ptr<const ComicDocument> document,
                                 QWidget* parent)
    : QWidget(parent), _path(path), _session(new ReadingSession(this)), _memory(_path) {
    _ui.setupUi(this);
    _viewIndex = _ui.horizontalLayout->indexOf(_ui.graphicsView);
    _ui.graphicsView->SetSession(_session);

    const ComicMemory::View remembered = _memory.Read();
    if (document)
        _ui.graphicsView->Initialize(std::move(document), remembered.page);
    else
        _ui.graphicsView->Initialize(_path.c_str(), remembered.page);
    _session->SetState(remembered.state);
    _session->SetView(remembered.view);
    _session->SetRightToLeft(remembered.rightToLeft);
    _session->SetSpreadOffset(remembered.spreadOffset);
    _ui.widgetBrowser->SetComic(_path.c_str());
    _ui.widgetBrowser->SetLoader(_session->Loader());
    _ui.widgetBrowser->hide();
    ShowLayout();

    connect(_session, &ReadingSession::ScaleChanged, this, &ComicViewWidget::ScaleChanged);
    connect(_ui.graphicsView, &ComicView::ViewClosed, this, &ComicViewWidget::ComicViewClosed);
    connect(_ui.sliderZoom, &QSlider::valueChanged, this, &ComicViewWidget::SlideValueChanged);
    connect(_ui.toolButtonBrowser, &QToolButton::toggled, this, &ComicViewWidget::BrowseToggled);
    connect(_ui.widgetBrowser, &BrowserContent::PageSelected, this, &ComicViewWidget::BrowserPageSelected);
    connect(_ui.graphicsView, &ComicView::UserPageChange, this, &ComicViewWidget::ViewUserPageChange);
    connect(_ui.toolButton1, &QToolButton::clicked, this, &ComicViewWidget::OnePageClicked);
    connect(_ui.toolButton2, &QToolButton::clicked, this, &ComicViewWidget::TwoPageClicked);
    connect(_ui.toolButtonMagnify, &QToolButton::toggled, this, &ComicViewWidget::MagnifyToggled);
    connect(_ui.graphicsView, &ComicView::MagnificationChanged, this, &ComicViewWidget::ComicViewMagnifyToggled);
    // Turns land when their pages are decoded; the browser, the page memory and the
    // window follow what is on screen.
    connect(_ui.graphicsView, &ComicView::PageShown, this, &ComicViewWidget::ViewPageShown);
    // Connected after the remembered view was restored, so opening stores nothing: a view
    // chosen anywhere, full screen too, is remembered for the comic; a zoom is not.
    connect(_session, &ReadingSession::ViewChosen, this, &ComicViewWidget::RememberView);
    connect(_session, &ReadingSession::LayoutChanged, this, &ComicViewWidget::ShowLayout);
    // Every move of the target is stored, once the turns pause.
    connect(_session, &ReadingSession::TargetChanged, this, &ComicViewWidget::UpdatePage);

    ScaleChanged(_session->ScaleFactor());
    setFocusProxy(_ui.graphicsView);

    _pageWrite.setSingleShot(true);
    _pageWrite.setInterval(400);
    connect(&_pageWrite, &QTimer::timeout, this, [this] { _memory.WritePage(_pageToWrite); });
}

ComicViewWidget::~ComicViewWidget() {
    if (_pageWrite.isActive())
        _memory.WritePage(_pageToWrite);
    // In full screen the view is a window of its own, not our child: it must not outlive its tab.
    if (_ui.graphicsView && _ui.graphicsView->parentWidget() != this)
        delete _ui.graphicsView;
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

void ComicViewWidget::RememberView() const {
    if (_session->CurrentPage() < 0)
        return;
    ComicMemory::View view;
    view.page = _session->CurrentPage();
    view.state = _session->State();
    view.view = _session->View();
    view.rightToLeft = _session->RightToLeft();
    view.spreadOffset = _session->SpreadOffset();
    _pageWrite.stop();
    _memory.WriteView(view);
}

void ComicViewWidget::AnnouncePageChange() {
    const int page = _session->CurrentPage();
    _announcedPage = page;
    const bool secondVisible = _ui.graphicsView->SecondPageVisible();
    _ui.widgetBrowser->SelectPage(page, secondVisible);
    UpdatePage();
    emit PageChanged(page, secondVisible);
}

// The tab's layout buttons act as a pair, also when a click turned the active one off;
// the browser reads the comic's way.
void ComicViewWidget::ShowLayout() {
    const bool onePage = _session->View() == Velloran::ImageViewOnePage;
    _ui.toolButton1->setChecked(onePage);
    _ui.toolButton2->setChecked(!onePage);
    _ui.widgetBrowser->SetRightToLeft(_session->RightToLeft());
}

void ComicViewWidget::FullScreen() {
    ComicView* view = _ui.graphicsView;
    view->hide();
    view->setParent(nullptr);
    view->setWindowModality(Qt::ApplicationModal);
    view->showFullScreen();
}

void ComicViewWidget::LeaveFullScreen() {
    if (IsFullScreen())
        _ui.graphicsView->close();
}

bool ComicViewWidget::IsFullScreen() const { return _ui.graphicsView->parentWidget() != this; }

bool ComicViewWidget::Magnified() const { return _ui.toolButtonMagnify->isChecked(); }

void ComicViewWidget::SetMagnified(bool on) { _ui.toolButtonMagnify->setChecked(on); }

bool ComicViewWidget::BrowserShown() const { return _ui.toolButtonBrowser->isChecked(); }

void ComicViewWidget::SetBrowserShown(bool shown) { _ui.toolButtonBrowser->setChecked(shown); }

void ComicViewWidget::ComicViewClosed() {
    ComicView* view = _ui.graphicsView;
    view->setParent(this);
    _ui.horizontalLayout->insertWidget(_viewIndex, view);
    view->setWindowModality(Qt::NonModal);
    view->showNormal();
}

int ComicViewWidget::ReadPageSetting() const { return _memory.Read().page; }

void ComicViewWidget::UpdatePage() {
    // A comic that could not be opened has no page: keep what was remembered for it, the
    // file may only be out of reach for now.
    if (_session->CurrentPage() < 0)
        return;
    // Written once the turns pause, not while the next page waits to be painted.
    _pageToWrite = _session->CurrentPage();
    _pageWrite.start();
}

void ComicViewWidget::ScaleChanged(double scale) {
    const int value = static_cast<int>(scale * 100);
    if (_ui.sliderZoom->value() != value)
        _ui.sliderZoom->setValue(value);
}

void ComicViewWidget::SlideValueChanged(int) {
    if (isVisible())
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
    _choosingPage = true;
    _session->SetPage(page);
    _choosingPage = false;
    UpdatePage();
    // A page still decoding is announced once it shows.
    if (!_ui.graphicsView->Waiting())
        AnnouncePageChange();
}

void ComicViewWidget::ViewUserPageChange() {
    UpdatePage();
    // The click is reported also when it turned nothing; a page still decoding is
    // announced once it shows.
    if (!_ui.graphicsView->Waiting())
        AnnouncePageChange();
}

void ComicViewWidget::OnePageClicked() {
    _session->SetView(Velloran::ImageViewOnePage);
    ShowLayout();
}

void ComicViewWidget::TwoPageClicked() {
    _session->SetView(Velloran::ImageViewTwoPages);
    ShowLayout();
}

void ComicViewWidget::MagnifyToggled(bool checked) {
    _ui.graphicsView->SetMagnified(checked);
    emit ToolsChanged();
}

void ComicViewWidget::ComicViewMagnifyToggled(bool magnify) { _ui.toolButtonMagnify->setChecked(magnify); }
