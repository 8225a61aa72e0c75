/*
 * Wraps one comic view in a tab with a zoom slider, page-mode and magnifier buttons and a page
 * browser, and keeps them in agreement. User actions in the view arrive as signals, update the
 * browser and the remembered page, and leave as PageChanged; paging requested from outside takes
 * the same steps through AnnouncePageChange. The last page is stored per path in the user settings
 * and read back on construction. For full screen the view itself is taken out of the layout and
 * put back when it reports closing.
 */
#include "ComicViewWidget.h"

#include "DesktopComicUtilities.h"

#include <QSettings>

ComicViewWidget::ComicViewWidget(const char* path, QWidget* parent) : QWidget(parent), _path(path ? path : "") {
    _ui.setupUi(this);
    // Remembered so that ComicViewClosed can return the view to the same place in the layout.
    _viewIndex = _ui.horizontalLayout->indexOf(_ui.graphicsView);

    _ui.graphicsView->Initialize(_path.c_str(), ReadPageSetting());
    _ui.widgetBrowser->SetComic(_path.c_str());
    _ui.widgetBrowser->hide();

    const bool onePage = _ui.graphicsView->View() == Velloran::ImageViewOnePage;
    _ui.toolButton1->setChecked(onePage);
    _ui.toolButton2->setChecked(!onePage);

    connect(_ui.graphicsView, &ComicView::scaleChanged, this, &ComicViewWidget::ScaleChanged);
    connect(_ui.graphicsView, &ComicView::ViewClosed, this, &ComicViewWidget::ComicViewClosed);
    connect(_ui.sliderZoom, &QSlider::valueChanged, this, &ComicViewWidget::SlideValueChanged);
    connect(_ui.toolButtonBrowser, &QToolButton::toggled, this, &ComicViewWidget::BrowseToggled);
    connect(_ui.widgetBrowser, &BrowserContent::PageSelected, this, &ComicViewWidget::BrowserPageSelected);
    connect(_ui.graphicsView, &ComicView::UserPageChange, this, &ComicViewWidget::ViewUserPageChange);
    connect(_ui.toolButton1, &QToolButton::clicked, this, &ComicViewWidget::OnePageClicked);
    connect(_ui.toolButton2, &QToolButton::clicked, this, &ComicViewWidget::TwoPageClicked);
    connect(_ui.graphicsView, &ComicView::ViewChanged, this, &ComicViewWidget::ComicViewChanged);
    connect(_ui.toolButtonMagnify, &QToolButton::toggled, this, &ComicViewWidget::MagnifyToggled);
    connect(_ui.graphicsView, &ComicView::MagnificationChanged, this, &ComicViewWidget::ComicViewMagnifyToggled);

    // Initialize ran before the signals were connected, so the slider has to be given the starting
    // zoom by hand.
    ScaleChanged(_ui.graphicsView->ScaleFactor());
    setFocusProxy(_ui.graphicsView);
}

ComicViewWidget::~ComicViewWidget() {
    // In full screen the view is a window of its own, not our child: it must not outlive its tab.
    if (_ui.graphicsView && _ui.graphicsView->parentWidget() != this)
        delete _ui.graphicsView;
}

int ComicViewWidget::NumberOfPages() const { return _ui.graphicsView->NumberOfPages(); }

int ComicViewWidget::CurrentPage(bool& secondVisible) const {
    secondVisible = _ui.graphicsView->SecondPageVisible();
    return _ui.graphicsView->CurrentPage();
}

// The view gives no result for paging, so the page number before and after tells whether it moved;
// at the last page nothing is announced and the caller gets false.
bool ComicViewWidget::PageForward() {
    const int before = _ui.graphicsView->CurrentPage();
    _ui.graphicsView->PageForward();
    if (_ui.graphicsView->CurrentPage() == before)
        return false;
    AnnouncePageChange();
    return true;
}

bool ComicViewWidget::PageBack() {
    const int before = _ui.graphicsView->CurrentPage();
    _ui.graphicsView->PageBack();
    if (_ui.graphicsView->CurrentPage() == before)
        return false;
    AnnouncePageChange();
    return true;
}

void ComicViewWidget::AnnouncePageChange() {
    const int page = _ui.graphicsView->CurrentPage();
    const bool secondVisible = _ui.graphicsView->SecondPageVisible();
    _ui.widgetBrowser->SelectPage(page, secondVisible);
    UpdatePage();
    emit PageChanged(page, secondVisible);
}

void ComicViewWidget::setState(Velloran::ImageState state) { _ui.graphicsView->SetState(state); }

Velloran::ImageState ComicViewWidget::State() const { return _ui.graphicsView->State(); }

// Also the answer to the view's own ViewChanged. It does not loop: SetView emits no ViewChanged,
// and setChecked does not emit clicked.
void ComicViewWidget::setView(Velloran::ImageView view) {
    if (_ui.graphicsView->View() != view)
        _ui.graphicsView->SetView(view);
    // The two checkable buttons act as a pair, also when a click turned the active one off.
    _ui.toolButton1->setChecked(view == Velloran::ImageViewOnePage);
    _ui.toolButton2->setChecked(view != Velloran::ImageViewOnePage);
}

Velloran::ImageView ComicViewWidget::View() const { return _ui.graphicsView->View(); }

void ComicViewWidget::setScaleFactor(double factor) { _ui.graphicsView->SetScaleFactor(factor); }

double ComicViewWidget::ScaleFactor() const { return _ui.graphicsView->ScaleFactor(); }

void ComicViewWidget::FullScreen() {
    ComicView* view = _ui.graphicsView;
    view->hide();
    view->setParent(nullptr);
    // Modality only takes effect on a hidden window, hence the hide() above. The view also tests
    // for this value to decide whether it handles keys itself.
    view->setWindowModality(Qt::ApplicationModal);
    view->showFullScreen();
}

void ComicViewWidget::ComicViewClosed() {
    ComicView* view = _ui.graphicsView;
    // Changing the parent hides the widget, so it needs showing again at the end. Dropping the
    // modality makes the view leave keys to the main window once more.
    view->setParent(this);
    _ui.horizontalLayout->insertWidget(_viewIndex, view);
    view->setWindowModality(Qt::NonModal);
    view->showNormal();
}

// QSettings treats a slash as a group separator, so the path is flattened into one key: "/home/My
// Comics/a.cbz" becomes "PageMemory/_home_My_Comics_a.cbz".
QString ComicViewWidget::PageMemoryKey() const {
    QString mangled = QString::fromUtf8(_path.c_str());
    mangled.replace(QLatin1Char(' '), QLatin1Char('_'))
        .replace(QLatin1Char('/'), QLatin1Char('_'))
        .replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QStringLiteral("PageMemory/%1").arg(mangled);
}

// Gives 0 for a comic without an entry; Initialize deals with a stored number that the comic does
// not have.
int ComicViewWidget::ReadPageSetting() const {
    QSettings settings(QSettings::UserScope, DesktopComicUtilities::CompanyName, DesktopComicUtilities::ApplicationName);
    return settings.value(PageMemoryKey(), 0).toInt();
}

void ComicViewWidget::UpdatePage() {
    // A comic that could not be opened has no page: keep what was remembered for it, the
    // file may only be out of reach for now.
    if (_ui.graphicsView->CurrentPage() < 0)
        return;
    QSettings settings(QSettings::UserScope, DesktopComicUtilities::CompanyName, DesktopComicUtilities::ApplicationName);
    settings.setValue(PageMemoryKey(), _ui.graphicsView->CurrentPage());
}

void ComicViewWidget::ScaleChanged(double scale) {
    const int value = static_cast<int>(scale * 100);
    // A zoom of 1.75 becomes 175. Setting the slider calls SlideValueChanged in turn, and
    // SetScaleFactor ignores the returned value because it lies so close to the current one.
    if (_ui.sliderZoom->value() != value)
        _ui.sliderZoom->setValue(value);
}

void ComicViewWidget::SlideValueChanged(int) {
    // Slider movements before the tab is shown, such as those made during setup, must not replace
    // the view's fit mode with a fixed zoom.
    if (isVisible())
        _ui.graphicsView->SetScaleFactor(_ui.sliderZoom->value() / 100.0);
}

void ComicViewWidget::BrowseToggled(bool checked) {
    if (!checked) {
        _ui.widgetBrowser->hide();
        return;
    }
    // The browser is told to load only when it is opened, so a tab that never shows it does not
    // ask for that work.
    _ui.widgetBrowser->LoadComic();
    _ui.widgetBrowser->show();
    _ui.widgetBrowser->SelectPage(_ui.graphicsView->CurrentPage(), _ui.graphicsView->SecondPageVisible());
}

void ComicViewWidget::BrowserPageSelected(int page) {
    _ui.graphicsView->SetPage(page);
    // Asked for after SetPage, since redrawing decides anew whether a second page is visible.
    _ui.widgetBrowser->SelectPage(page, _ui.graphicsView->SecondPageVisible());
    UpdatePage();
    emit PageChanged(page, _ui.graphicsView->SecondPageVisible());
}

// Clicks at either end of the comic come here too, so receivers of PageChanged must accept the
// same page twice.
void ComicViewWidget::ViewUserPageChange() {
    UpdatePage();
    const int page = _ui.graphicsView->CurrentPage();
    const bool secondVisible = _ui.graphicsView->SecondPageVisible();
    _ui.widgetBrowser->SelectPage(page, secondVisible);
    emit PageChanged(page, secondVisible);
}

void ComicViewWidget::OnePageClicked() { setView(Velloran::ImageViewOnePage); }

void ComicViewWidget::TwoPageClicked() { setView(Velloran::ImageViewTwoPages); }

void ComicViewWidget::ComicViewChanged(Velloran::ImageView view) { setView(view); }

void ComicViewWidget::MagnifyToggled(bool checked) { _ui.graphicsView->SetMagnified(checked); }

// The button's toggled signal then calls SetMagnified with the value the view already has; that
// emits nothing, so the exchange ends there.
void ComicViewWidget::ComicViewMagnifyToggled(bool magnify) { _ui.toolButtonMagnify->setChecked(magnify); }
