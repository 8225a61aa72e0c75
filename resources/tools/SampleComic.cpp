// Build-time tool: draws the sample comic that the run script opens, so a newcomer
// sees a comic at once. Usage: SampleComic output.cbz
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <minizip/zip.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor paper(0xFF, 0xF4, 0xD6);
const QColor ink(0x26, 0x32, 0x38);
const QColor green(0x2E, 0x7D, 0x32);
const QColor amber(0xF9, 0xA8, 0x25);
// A spread is drawn at twice this width and the same height, so changing one means changing
// DrawSpread and the fixed panel frames too.
const QSize pageSize(800, 1200);

// Filled by position in braces, so the order of the fields matters. The frame is in image pixels;
// an empty caption or speech leaves that element out.
struct Panel {
    QRect frame;
    QColor sky;
    QString caption;
    QString speech;
};

// Draws the figure upwards from the point between its feet, with nearly every measure a fraction
// of height. The top of the head ends at about 0.95 of height: for 520, the body reaches 390 above
// the feet and the head about 103 more, 493 in all.
void DrawHero(QPainter& painter, const QPointF& feet, double height, const QColor& cape) {
    const double head = height * 0.18;
    painter.setPen(QPen(ink, 4));
    // The cape goes first so that the body covers its inner edge.
    QPainterPath capePath;
    capePath.moveTo(feet.x() - head * 0.6, feet.y() - height * 0.72);
    capePath.lineTo(feet.x() - head * 1.6, feet.y() - height * 0.08);
    capePath.lineTo(feet.x() + head * 0.2, feet.y() - height * 0.22);
    capePath.closeSubpath();
    painter.setBrush(cape);
    painter.drawPath(capePath);
    painter.setBrush(QColor(0x42, 0x85, 0xF4));
    painter.drawRoundedRect(QRectF(feet.x() - head * 0.55, feet.y() - height * 0.75, head * 1.1, height * 0.45),
                            head * 0.3, head * 0.3);
    // The legs start at 0.32 of height while the body ends at 0.30, so the overlap leaves no gap
    // at the hips.
    painter.drawRect(QRectF(feet.x() - head * 0.5, feet.y() - height * 0.32, head * 0.35, height * 0.32));
    painter.drawRect(QRectF(feet.x() + head * 0.15, feet.y() - height * 0.32, head * 0.35, height * 0.32));
    painter.setBrush(QColor(0xFF, 0xCC, 0x99));
    painter.drawEllipse(QPointF(feet.x(), feet.y() - height * 0.75 - head * 0.55), head * 0.55, head * 0.55);
    // The eye sits right of the head's centre, so the figure faces right. Its radius is a fixed 3
    // pixels at any height.
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(feet.x() + head * 0.18, feet.y() - height * 0.75 - head * 0.6), 3, 3);
}

// Fits the bubble to the wrapped text rather than to area, which only limits the wrapping and
// gives the centre. The tail point is in the painter's coordinates and may lie well outside area.
void DrawBubble(QPainter& painter, const QRect& area, const QString& text, const QPointF& tail) {
    QFont font("DejaVu Sans", 20, QFont::Bold);
    painter.setFont(font);
    // The metrics come from the painter's current font, so the font has to be set before this. The
    // text is later drawn with the same flags, which makes it wrap as measured here.
    QRect textRect = painter.fontMetrics().boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, text);
    QRectF bubble = QRectF(textRect).adjusted(-22, -16, 22, 16);
    QPainterPath path;
    path.addEllipse(bubble);
    QPainterPath pointer;
    pointer.moveTo(bubble.center() + QPointF(-18, bubble.height() * 0.3));
    pointer.lineTo(tail);
    pointer.lineTo(bubble.center() + QPointF(18, bubble.height() * 0.3));
    pointer.closeSubpath();
    painter.setPen(QPen(ink, 4));
    painter.setBrush(Qt::white);
    // Uniting the shapes gives one outline; drawn apart, the ellipse's edge would show as a line
    // across the root of the pointer.
    painter.drawPath(path.united(pointer));
    painter.setPen(ink);
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// Paints from back to front: sky, hills, sun, hero, bubble, caption, border. The index only varies
// the picture: index % 3 moves the hero sideways and its parity picks the cape. Index 4 puts the
// hero at 0.3 + 0.1 = 0.4 of the width, in green.
void DrawPanel(QPainter& painter, const Panel& panel, int index) {
    QLinearGradient sky(panel.frame.topLeft(), panel.frame.bottomLeft());
    sky.setColorAt(0, panel.sky.lighter(130));
    sky.setColorAt(1, panel.sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sky);
    painter.drawRect(panel.frame);

    // The hills reach past the sides and bottom of the frame, so the scene is clipped to it. The
    // matching restore lifts the clip before the border, whose 6 pixel pen lies half outside the
    // frame.
    painter.save();
    painter.setClipRect(panel.frame);
    const QRect f = panel.frame;
    painter.setBrush(QColor(0x81, 0xC7, 0x84));
    painter.setPen(QPen(ink, 3));
    painter.drawEllipse(QRectF(f.left() - f.width() * 0.2, f.bottom() - f.height() * 0.28, f.width() * 0.9,
                               f.height() * 0.6));
    painter.setBrush(QColor(0x66, 0xBB, 0x6A));
    painter.drawEllipse(QRectF(f.left() + f.width() * 0.35, f.bottom() - f.height() * 0.22, f.width() * 0.9,
                               f.height() * 0.6));
    painter.setBrush(amber);
    painter.drawEllipse(QPointF(f.right() - f.width() * 0.18, f.top() + f.height() * 0.22), f.height() * 0.1,
                        f.height() * 0.1);
    DrawHero(painter, QPointF(f.left() + f.width() * (0.3 + 0.1 * (index % 3)), f.bottom() - f.height() * 0.1),
             f.height() * 0.5, index % 2 ? QColor(0xD3, 0x2F, 0x2F) : green);
    // The tail uses the same index % 3 shift as the hero, so the two must change together. It ends
    // 0.55 of the frame height above the bottom, close to the top of the head, which is at about
    // 0.1 + 0.5 * 0.95 = 0.57.
    if (!panel.speech.isEmpty()) {
        const QRect area(f.left() + f.width() * 0.35, f.top() + 20, f.width() * 0.6, f.height() * 0.4);
        DrawBubble(painter, area, panel.speech,
                   QPointF(f.left() + f.width() * (0.32 + 0.1 * (index % 3)), f.bottom() - f.height() * 0.55));
    }
    painter.restore();

    if (!panel.caption.isEmpty()) {
        painter.setFont(QFont("DejaVu Sans", 15, QFont::Bold));
        // Measured after the caption font is set; the extra 24 pixels leave 12 on each side of the
        // text.
        const QRect box(f.left(), f.top(), painter.fontMetrics().horizontalAdvance(panel.caption) + 24, 34);
        painter.setPen(QPen(ink, 3));
        painter.setBrush(QColor(0xFF, 0xE0, 0x82));
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, panel.caption);
    }
    // Drawn last, so the border covers the edges of the sky, the scene and the caption box.
    painter.setPen(QPen(ink, 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(panel.frame);
}

// On a page 1200 high the number's box runs from 1156 to 1186, below the story panels, which end
// at 1120.
void DrawPageNumber(QPainter& painter, const QSize& size, int number) {
    painter.setPen(ink);
    painter.setFont(QFont("DejaVu Sans", 14));
    painter.drawText(QRect(0, size.height() - 44, size.width(), 30), Qt::AlignCenter, QString::number(number));
}

QImage DrawCover() {
    QImage image(pageSize, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, pageSize.height());
    background.setColorAt(0, QColor(0x1B, 0x5E, 0x20));
    background.setColorAt(1, QColor(0x0D, 0x47, 0xA1));
    // A new QImage of a given size holds undefined pixels; this fill covers them all, so no
    // separate fill is needed.
    painter.fillRect(image.rect(), background);

    // A burst behind the hero.
    QPainterPath burst;
    const QPointF centre(400, 700);
    // The 32 corners are pi / 16 (11.25 degrees) apart and alternate between radius 360 and 230,
    // which makes a star of 16 points. The first corner is an outer one at (760, 700).
    for (int i = 0; i < 32; ++i) {
        const double angle = i * 3.14159265 / 16;
        const double radius = i % 2 ? 230 : 360;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            burst.moveTo(point);
        else
            burst.lineTo(point);
    }
    burst.closeSubpath();
    painter.setPen(QPen(ink, 6));
    painter.setBrush(amber);
    painter.drawPath(burst);
    DrawHero(painter, QPointF(400, 960), 520, QColor(0xD3, 0x2F, 0x2F));

    painter.setPen(QPen(ink, 8));
    painter.setBrush(paper);
    painter.drawRect(QRect(40, 40, 720, 200));
    painter.setPen(ink);
    painter.setFont(QFont("DejaVu Sans", 64, QFont::Black));
    painter.drawText(QRect(40, 50, 720, 120), Qt::AlignCenter, "TESSARINE");
    painter.setFont(QFont("DejaVu Sans", 22, QFont::Bold));
    painter.drawText(QRect(40, 165, 720, 50), Qt::AlignCenter, "Sample Comic  #001");
    painter.setPen(QPen(ink, 5));
    painter.setBrush(paper);
    painter.drawRect(QRect(40, 1070, 720, 90));
    painter.setFont(QFont("DejaVu Sans", 18, QFont::Bold));
    painter.setPen(ink);
    painter.drawText(QRect(40, 1070, 720, 90), Qt::AlignCenter | Qt::TextWordWrap,
                     "Press ] for the next page and [ to go back");
    return image;
}

// The page number is also added to each panel's index, so pages don't all open with the same pose:
// page 1 uses indices 1, 2, 3 and page 2 uses 2, 3, 4.
QImage DrawStoryPage(int number, const std::vector<Panel>& panels) {
    QImage image(pageSize, QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < panels.size(); ++i)
        DrawPanel(painter, panels[i], static_cast<int>(i) + number);
    DrawPageNumber(painter, pageSize, number);
    return image;
}

// At 1600 by 1200 this is the one picture wider than tall, as its own speech text describes. It
// prints no page number; its lower panels reach 1150, nearly to where the number's box would
// begin.
QImage DrawSpread() {
    const QSize size(1600, 1200);
    QImage image(size, QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawPanel(painter, {QRect(40, 40, 1520, 700), QColor(0x4F, 0xC3, 0xF7), "Meanwhile, across both pages...",
                        "A picture wider than it is tall is shown as a double page!"},
              1);
    DrawPanel(painter, {QRect(40, 770, 740, 380), QColor(0xFF, 0xB7, 0x4D), "",
                        "Ctrl+R lists the comics you read lately."},
              2);
    DrawPanel(painter, {QRect(820, 770, 740, 380), QColor(0xBA, 0x68, 0xC8), "The end",
                        "Tessarine keeps your page for next time."},
              3);
    return image;
}

// The buffer writes into bytes through a pointer, so bytes is declared first and outlives it.
QByteArray Encode(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool WriteComic(const char* path, const std::vector<std::pair<QString, QByteArray>>& pages) {
    // Starts a new archive, replacing a file already at path.
    zipFile archive = zipOpen64(path, APPEND_STATUS_CREATE);
    if (!archive)
        return false;
    // Once a step fails, ok short-circuits each later minizip call, including those for the
    // remaining pages.
    bool ok = true;
    for (const auto& [name, bytes] : pages) {
        // Zeroed so that no field is left undefined and no clock time is taken.
        zip_fileinfo info = {};
        // Kept in a local because constData points into it and must stay valid during the call
        // that opens the entry.
        const QByteArray entry = name.toUtf8();
        // Pictures are already compressed; store them.
        ok = ok && zipOpenNewFileInZip64(archive, entry.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0,
                                         0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(archive, bytes.constData(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(archive) == ZIP_OK;
    }
    // zipClose stands before ok so that it runs even after a failed page; it writes the central
    // directory and frees the handle.
    return zipClose(archive, nullptr) == ZIP_OK && ok;
}

} // namespace

// Exits with 2 for wrong usage, 1 when the archive can't be written and 0 on success, so a build
// script can tell them apart.
int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.cbz\n", argv[0]);
        return 2;
    }
    // Has to come before the application object, which loads the platform plugin as it is
    // constructed. The offscreen plugin needs no display, and the setting overrides one from the
    // environment. Drawing text needs that object, so the pages are made after it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    // Entries are written in this order. The zero-padded numbers make a sort by name give the same
    // reading order, with "00 Cover" first and "04-05" last.
    std::vector<std::pair<QString, QByteArray>> pages;
    pages.emplace_back("Sample 001 - 00 Cover.png", Encode(DrawCover()));
    pages.emplace_back("Sample 001 - 01.png",
                       Encode(DrawStoryPage(1, {{QRect(40, 40, 720, 520), QColor(0x4F, 0xC3, 0xF7),
                                                 "Tessarine City, morning.", "Welcome to Tessarine!"},
                                                {QRect(40, 600, 340, 520), QColor(0xFF, 0xB7, 0x4D), "",
                                                 "Press 4 to fit the width."},
                                                {QRect(420, 600, 340, 520), QColor(0x81, 0xD4, 0xFA), "",
                                                 "And 6 to see it all."}})));
    pages.emplace_back("Sample 001 - 02.png",
                       Encode(DrawStoryPage(2, {{QRect(40, 40, 340, 520), QColor(0xBA, 0x68, 0xC8), "",
                                                 "Right-click for a magnifier."},
                                                {QRect(420, 40, 340, 520), QColor(0x4D, 0xB6, 0xAC), "",
                                                 "Press 2 for two pages."},
                                                {QRect(40, 600, 720, 520), QColor(0xFF, 0x8A, 0x65), "Later...",
                                                 "F11 makes it full screen."}})));
    pages.emplace_back("Sample 001 - 03.png",
                       Encode(DrawStoryPage(3, {{QRect(40, 40, 720, 340), QColor(0x90, 0xCA, 0xF9), "",
                                                 "Browse shows every page."},
                                                {QRect(40, 410, 720, 340), QColor(0xA5, 0xD6, 0xA7), "",
                                                 "Ctrl+L opens your libraries."},
                                                {QRect(40, 780, 720, 340), QColor(0xFF, 0xCC, 0x80), "",
                                                 "Turn the page!"}})));
    pages.emplace_back("Sample 001 - 04-05.png", Encode(DrawSpread()));
    if (!WriteComic(argv[1], pages)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
