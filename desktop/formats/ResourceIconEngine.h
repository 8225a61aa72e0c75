#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QList>

// An icon from PNG files, read as PNG by name. The toolkit's own engine lets the image
// reader guess, and the first guess loads every image plugin with the libraries below
// them to ask each about the file: about ten milliseconds of a start, spent before the
// window's first icon. The pictures, once read, go to the toolkit's pixmap engine, so
// sizes, modes and states behave as they always did.
class ResourceIconEngine : public QIconEngine {
public:
    ResourceIconEngine() = default;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override;
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine* clone() const override;
    bool read(QDataStream& in) override;
    bool write(QDataStream& out) const override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;

private:
    struct File {
        QString name;
        QIcon::Mode mode;
        QIcon::State state;
    };

    // Files are read when first asked about: menus' and hidden actions' icons never are at start.
    const QIcon& Pictures() const;

    mutable QList<File> _unread;
    // Asked at a device pixel ratio of one, the icon hands each call straight to its engine.
    mutable QIcon _pictures;
};
