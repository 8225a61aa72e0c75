// The built-in resource bundle: every picture the program asks for, at its size,
// and the style sheet and pages it loads.
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A resource that cannot be opened gives an empty string, which callers assert against before they
// look at the content.
QString ReadResource(const char* path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

TEST(ShellResources, EveryPictureIsThereAtItsSize) {
    // Sizes are compared exactly, so replacing a picture with one of another resolution means
    // changing its row here too.
    const struct {
        const char* name;
        QSize size;
    } pictures[] = {
        {"VelloranComicsLogo", {350, 350}}, {"TessarineSplash", {175, 210}},
        {"VelloranComicsLogoSmall", {64, 64}}, {"Open", {64, 64}}, {"Close", {64, 64}},
        {"Libraries", {64, 64}}, {"Home", {64, 64}}, {"Back", {64, 64}}, {"Forward", {64, 64}},
        {"Up", {48, 48}}, {"Down", {48, 48}}, {"ScreenFitWidth", {64, 64}}, {"ScreenFitHeight", {64, 64}},
        {"ScreenFitWidthHeight", {64, 64}}, {"Label", {64, 64}}, {"Recent", {48, 48}}, {"Gear", {64, 64}},
        {"Background", {64, 64}}, {"FileZip", {64, 64}}, {"FileRar", {64, 64}}, {"Check", {64, 64}},
        {"1", {64, 64}}, {"2", {64, 64}}, {"Browse", {64, 64}}, {"Magnify", {64, 64}}, {"New", {64, 64}},
        {"Delete", {64, 64}}, {"Refresh", {64, 64}}, {"File", {64, 64}}, {"Export", {48, 48}},
        {"Cross", {48, 48}}, {"Library", {48, 48}},
    };
    for (const auto& picture : pictures) {
        const QString path = QString(":/Orvandel/Resources/%1.png").arg(picture.name);
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(image.size(), picture.size) << path.toStdString();
        // A picture that rendered empty would still have the right size.
        int opaque = 0;
        // Every second pixel in both directions is a quarter of the picture, so the limit of a
        // fortieth of its area is about a tenth of the samples. For 64 x 64 that is 1024 samples
        // and a limit of 102, so at least 103 must be more than half opaque.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(opaque, image.width() * image.height() / 40) << path.toStdString();
    }
}

TEST(ShellResources, StyleSheetGreysTheToolbarAndGreensTheSelectedTab) {
    const QString style = ReadResource(":/Orvandel/style.qss");
    ASSERT_FALSE(style.isEmpty());
    // Returns the text between the braces of the first rule for exactly this selector. The
    // selector must start a line and be followed by the opening brace, so "QToolBar" matches
    // neither a longer selector nor one in a comma-separated group. Without a match the capture is
    // empty and the contains checks fail.
    const auto rule = [&](const QString& selector) {
        const QRegularExpression pattern("(^|\\n)" + QRegularExpression::escape(selector) + "\\s*\\{([^}]*)\\}");
        return pattern.match(style).captured(2);
    };
    EXPECT_TRUE(rule("QToolBar").contains("background-color: rgb(220, 220, 220)"));
    EXPECT_TRUE(rule("QTabBar::tab::selected").contains("color: rgb(0, 80, 0)"));
    EXPECT_TRUE(rule("QTabWidget::pane").contains("border: 1px solid gray"));
    EXPECT_TRUE(rule("QGroupBox::title").contains("subcontrol-position: top center"));
}

TEST(ShellResources, PagesAreReadyForTheVersionAndLinkOnlyToTheProjectsOwnPlaces) {
    const QString home = ReadResource(":/Orvandel/HomePage.htm");
    const QString current = ReadResource(":/Orvandel/CurrentVersion.htm");
    ASSERT_FALSE(home.isEmpty());
    ASSERT_FALSE(current.isEmpty());
    // The page in the bundle must still hold the {VERSION} marker itself; a number written into
    // the page would fail here.
    EXPECT_TRUE(home.contains("Tessarine {VERSION}"));
    EXPECT_TRUE(home.contains(":/Orvandel/Resources/VelloranComicsLogoSmall.png"));
    // The key list is the key map's, filled in where the page leaves room for it.
    EXPECT_TRUE(home.contains("{KEYS}"));
    EXPECT_TRUE(home.contains("Right click on comic: Magnify"));
    EXPECT_TRUE(current.contains("<b>donate</b>"));

    // Group 1 is the target without its quotes. Only double-quoted href values are matched, so
    // links in the pages need to be written that way to be checked.
    const QRegularExpression link("href=\"([^\"]+)\"");
    for (const QString& page : {home, current}) {
        // Walks through all matches in the page, since a single match() would check just the first
        // link.
        for (auto match = link.globalMatch(page); match.hasNext();) {
            const QString target = match.next().captured(1);
            EXPECT_TRUE(target.contains("tessarine.example")) << target.toStdString();
        }
    }
}

} // namespace
