/*
 * Exercises a label that scales its image to its own size and reports clicks through a signal.
 * Scaling starts again from the image it was given, never from the copy last shown. Each test gets
 * a fresh, shown label of 100 by 100, and sizes that a test does not set follow from that.
 */
#include "reading/PreviewLabel.h"

#include "TestImages.h"
#include "WidgetClick.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QtGlobal>

#include <gtest/gtest.h>

using TestSupport::Click;

namespace {

class PreviewLabelTest : public ::testing::Test {
protected:
    PreviewLabelTest() {
        _label.resize(100, 100);
        _label.show();
    }

    PreviewLabel _label;
};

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
    // Shrinking to 40 by 20 squeezes ten source columns, two and a half stripe pairs, into one;
    // scaling up from that copy could not match this.
    const QImage expected = stripes.scaled(200, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation).toImage();
    EXPECT_EQ(_label.pixmap().toImage(), expected);
}

TEST_F(PreviewLabelTest, DecodesBytesOnTheSpot) {
    QByteArray bytes = TestSupport::MakeImageBytes(30, 60, Qt::magenta, "JPEG");
    _label.SetImage(bytes);
    // 30x60 grows to fill the height: 100/60 times 30 gives 50.
    EXPECT_EQ(_label.pixmap().size(), QSize(50, 100));
    QByteArray junk("junk");
    // Undecodable bytes clear the earlier picture.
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

} // namespace
