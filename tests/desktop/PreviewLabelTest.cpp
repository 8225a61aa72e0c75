#include "reading/DescribedPreviewLabel.h"
#include "reading/PreviewLabel.h"

#include "EventLoopWait.h"
#include "TempDir.h"
#include "TestImages.h"
#include "WidgetClick.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using TestSupport::ProcessEventsUntil;

using TestSupport::Click;

namespace {

// Centre colours of the pictures the label painted, in order: what the reader saw.
class PaintedColors : public QObject {
public:
    explicit PaintedColors(QLabel* label) : _label(label) { label->installEventFilter(this); }
    const std::vector<QColor>& Colors() const { return _colors; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !_label->pixmap().isNull()) {
            const QImage image = _label->pixmap().toImage();
            const QColor color = image.pixelColor(image.rect().center());
            if (_colors.empty() || _colors.back() != color)
                _colors.push_back(color);
        }
        return false;
    }

private:
    QLabel* _label;
    std::vector<QColor> _colors;
};

class PreviewLabelTest : public ::testing::Test {
protected:
    PreviewLabelTest() {
        _label.resize(100, 100);
        _label.show();
        for (const auto& [name, color] : {std::pair{"a", Qt::red}, {"b", Qt::green}, {"c", Qt::blue}}) {
            const std::string path = _dir.File(std::string(name) + ".cbz");
            TestSupport::WriteColorComic(path, {{"p1.png", 40, 80, color}, {"p2.png", 80, 40, Qt::white}});
            _paths.push_back(path);
        }
    }

    // Until the label shows what `shown` expects and only its finished reader is kept.
    template <typename Shown> bool WaitUntilShown(Shown shown) {
        return ProcessEventsUntil([&] { return shown() && ComicImageReader::LiveCount() <= 1; });
    }

    QColor ShownColor() const { return _label.pixmap().toImage().pixelColor(_label.pixmap().rect().center()); }

    TestSupport::TempDir _dir;
    std::vector<std::string> _paths;
    PreviewLabel _label;
    PaintedColors _painted{&_label};
};

TEST_F(PreviewLabelTest, ShowsABackgroundReadScaledToFitAndRescalesFromTheFullImage) {
    // No entry named: the title image, the red portrait page.
    _label.SetImage(_paths[0].c_str(), nullptr);
    ASSERT_TRUE(WaitUntilShown([&] { return !_label.pixmap().isNull(); }));
    EXPECT_EQ(_label.pixmap().size(), QSize(50, 100));
    EXPECT_EQ(ShownColor(), QColor(Qt::red));

    _label.SetImage(_paths[0].c_str(), "p2.png");
    ASSERT_TRUE(WaitUntilShown([&] { return ShownColor() == QColor(Qt::white); }));
    EXPECT_EQ(_label.pixmap().size(), QSize(100, 50));
}

TEST_F(PreviewLabelTest, RequestsMadeDuringAReadCollapseToTheNewest) {
    _label.SetImage(_paths[0].c_str(), "p1.png");
    _label.SetImage(_paths[1].c_str(), "p1.png");
    _label.SetImage(_paths[2].c_str(), "p1.png");
    ASSERT_TRUE(WaitUntilShown([&] { return ShownColor() == QColor(Qt::blue); }));
    const std::vector<QColor>& painted = _painted.Colors();
    EXPECT_EQ(std::count(painted.begin(), painted.end(), QColor(Qt::green)), 0)
        << "the request overtaken while the first read ran is never shown";

    // Idle again: a new request starts at once.
    _label.SetImage(_paths[1].c_str(), "p1.png");
    ASSERT_TRUE(WaitUntilShown([&] { return ShownColor() == QColor(Qt::green); }));
}

TEST_F(PreviewLabelTest, FailedReadShowsTheFailureAndForgetsTheOldImage) {
    _label.SetImage(_paths[0].c_str(), "p1.png");
    ASSERT_TRUE(WaitUntilShown([&] { return !_label.pixmap().isNull(); }));

    _label.SetImage(_paths[0].c_str(), "absent.png");
    ASSERT_TRUE(WaitUntilShown([&] { return _label.text() == "Preview Failed"; }));
    EXPECT_TRUE(_label.pixmap().isNull());
    _label.resize(120, 90);
    EXPECT_EQ(_label.text(), "Preview Failed") << "a resize must not bring the old image back";
    EXPECT_TRUE(_label.pixmap().isNull());
}

TEST_F(PreviewLabelTest, AFailedReadDoesNotStopTheQueuedRequest) {
    _label.SetImage(_dir.File("missing.cbz").c_str(), "p1.png");
    _label.SetImage(_paths[2].c_str(), "p1.png");
    ASSERT_TRUE(WaitUntilShown([&] { return !_label.pixmap().isNull(); })) << _label.text().toStdString();
    EXPECT_EQ(ShownColor(), QColor(Qt::blue));
}

TEST_F(PreviewLabelTest, UndecodableBytesShowNothing) {
    const std::string path = _dir.File("junk.cbz");
    TestSupport::WriteZip(path, {{"p.png", "not a picture"}});
    _label.setText("before");
    _label.SetImage(path.c_str(), "p.png");
    // The entry was read, so this is no failed read: an empty picture, and no failure text.
    ASSERT_TRUE(WaitUntilShown([&] { return _label.text() != "before"; })) << _label.text().toStdString();
    EXPECT_EQ(_label.text(), "");
    EXPECT_TRUE(_label.pixmap().isNull());
}

TEST_F(PreviewLabelTest, ShrinkingAndGrowingLosesNoDetail) {
    QPixmap stripes(400, 200);
    stripes.fill(Qt::white);
    {
        QPainter painter(&stripes);
        for (int x = 0; x < 400; x += 4)
            painter.fillRect(x, 0, 2, 200, Qt::black);
    }
    _label.resize(400, 200);
    _label.SetImage(stripes);
    _label.resize(40, 20);
    EXPECT_EQ(_label.pixmap().size(), QSize(40, 20));
    _label.resize(200, 100);
    const QImage expected = stripes.scaled(200, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation).toImage();
    EXPECT_EQ(_label.pixmap().toImage(), expected);
}

TEST_F(PreviewLabelTest, DecodesBytesOnTheSpot) {
    QByteArray bytes = TestSupport::MakeImageBytes(30, 60, Qt::magenta, "JPEG");
    _label.SetImage(bytes);
    EXPECT_EQ(_label.pixmap().size(), QSize(50, 100));
    QByteArray junk("junk");
    _label.SetImage(junk);
    EXPECT_TRUE(_label.pixmap().isNull());
}

TEST_F(PreviewLabelTest, PressThenReleaseIsAClickWhateverTheMovement) {
    int clicks = 0;
    QObject::connect(&_label, &PreviewLabel::Clicked, [&](PreviewLabel* sender) {
        EXPECT_EQ(sender, &_label);
        ++clicks;
    });
    Click(&_label, {10, 10}, {10, 10});
    Click(&_label, {10, 10}, {300, -40});
    EXPECT_EQ(clicks, 2);

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&_label, &release);
    EXPECT_EQ(clicks, 2) << "a release without a press is no click";
}

TEST_F(PreviewLabelTest, DestroyedMidReadLeavesNothingBehind) {
    const std::string big = _dir.File("big.cbz");
    TestSupport::WriteColorComic(big, {{"p.png", 1600, 1600, Qt::gray}});
    auto label = std::make_unique<PreviewLabel>(nullptr);
    label->SetImage(big.c_str(), "p.png");
    label->SetImage(_paths[0].c_str(), "p1.png");
    label.reset();
    EXPECT_TRUE(ProcessEventsUntil([] { return ComicImageReader::LiveCount() == 0; }));
}

TEST(DescribedPreviewLabelTest, BuildsItsPartsAndPassesClicksAndDataOn) {
    DescribedPreviewLabel described(nullptr);
    EXPECT_EQ(described.objectName(), "DescribedPreviewLabel");
    EXPECT_EQ(described.size(), QSize(300, 284));
    auto* image = described.findChild<PreviewLabel*>("labelImage");
    auto* name = described.findChild<QLabel*>("labelName");
    ASSERT_TRUE(image && name);
    EXPECT_EQ(image->text(), "No Image");
    EXPECT_EQ(name->text(), "Title");
    EXPECT_EQ(image->alignment(), Qt::AlignCenter);

    described.SetText("Seite \xc3\xa4");
    EXPECT_EQ(described.Text(), "Seite \xc3\xa4");
    described.AddData("Page", "1");
    described.AddData("Page", "2");
    EXPECT_EQ(described.Data("Page"), "2");
    EXPECT_EQ(image->Data("Page"), "2");
    EXPECT_EQ(described.Data("File"), "");

    std::vector<DescribedPreviewLabel*> clicked;
    QObject::connect(&described, &DescribedPreviewLabel::Clicked,
                     [&](DescribedPreviewLabel* sender) { clicked.push_back(sender); });
    Click(image, {5, 5}, {5, 5});
    Click(name, {5, 5}, {5, 5});
    EXPECT_EQ(clicked, (std::vector<DescribedPreviewLabel*>{&described, &described}));

    QPixmap pixmap(10, 20);
    pixmap.fill(Qt::red);
    described.SetPixmap(pixmap);
    EXPECT_FALSE(image->pixmap().isNull());
}

} // namespace
