// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's pictures into PNG files. The PNGs are committed; run this
// (target draw-pictures) only to change them: draw-pictures <output folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Paints each picture in code with QPainter on a transparent square and writes it out as a PNG.
// Most helpers return a finished image, while moon and envelope paint through a painter the caller
// already holds, so that main can lay them over a computer or a program icon. main picks the
// colours and file names and saves the whole set in one run. Coordinates are in pixels of a
// 22-pixel canvas, except in programIcon, which draws on a 64-unit grid and scales it to the size
// asked for.
const QColor Outline(52, 60, 72);
const QColor Slate(113, 131, 159);

QImage canvas(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without this fill, whatever the shapes leave
    // uncovered would be arbitrary instead of transparent.
    image.fill(Qt::transparent);
    return image;
}

// The suffix makes QImage choose the PNG format, and a file of the same name is replaced. The
// folder must exist already, since nothing here creates it.
void save(const QImage& image, const QString& folder, const char* name)
{
    image.save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// A small computer: a monitor on a stand, its screen in the state's colour.
QImage computer(const QColor& screen)
{
    QImage image = canvas(22);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Outline, 1.2));
    p.setBrush(QColor(222, 226, 232));
    // A pen is centred on its path, so the half coordinates keep edges crisp: at x = 2.5 a pen 1.2
    // wide covers 1.9 to 3.1, almost exactly pixel column 2.
    p.drawRoundedRect(QRectF(2.5, 3.5, 17, 12), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(screen);
    p.drawRect(QRectF(4.5, 5.5, 13, 8));
    p.setBrush(Outline);
    p.drawRect(QRectF(9.5, 15.5, 3, 2.5));
    p.drawRoundedRect(QRectF(6, 18, 10, 2), 1, 1);
    return image;
}

// Cuts a circle centred on (18.5, 12) out of one centred on (16, 14), which leaves a crescent open
// to the upper right. The position is fixed for the lower right of a 22-pixel picture; to put it
// elsewhere, the caller transforms the painter first.
void moon(QPainter& p)
{
    QPainterPath crescent;
    crescent.addEllipse(QRectF(11, 9, 10, 10));
    QPainterPath bite;
    bite.addEllipse(QRectF(14, 7.5, 9, 9));
    p.setPen(QPen(Outline, 1));
    p.setBrush(QColor(255, 214, 64));
    p.drawPath(crescent.subtracted(bite));
}

void envelope(QPainter& p, const QRectF& box)
{
    p.setPen(QPen(Outline, 1));
    p.setBrush(Qt::white);
    p.drawRect(box);
    QPainterPath flap;
    flap.moveTo(box.topLeft());
    // The tip of the flap lies 60% of the way down: for main's box, 8 high from y = 10.5, that is
    // (15, 15.3).
    flap.lineTo(box.center().x(), box.top() + box.height() * 0.6);
    flap.lineTo(box.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

QImage gear()
{
    QImage image = canvas(22);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(11, 11);
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        QTransform turn;
        turn.rotate(i * 45.0);
        QPainterPath tooth;
        // Each tooth reaches from 9.5 to 5.5 units from the centre, so its root lies inside the
        // body of radius 7 and the union leaves no gap. The rotation turns about the origin, which
        // the translate above put in the middle of the canvas.
        tooth.addRect(QRectF(-1.8, -9.5, 3.6, 4));
        teeth = teeth.united(turn.map(tooth));
    }
    QPainterPath body;
    body.addEllipse(QPointF(0, 0), 7, 7);
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 0), 2.6, 2.6);
    p.setPen(QPen(Outline, 1));
    p.setBrush(QColor(150, 162, 180));
    // Drawn as one path, so that the pen follows only the outer silhouette and the hole, not the
    // seams between teeth and body.
    p.drawPath(body.united(teeth).subtracted(hole));
    return image;
}

QImage board()
{
    QImage image = canvas(22);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Outline, 1.2));
    p.setBrush(QColor(250, 246, 226));
    p.drawRoundedRect(QRectF(2.5, 3.5, 17, 12), 2, 2);
    QPainterPath tail;
    tail.moveTo(6, 15.2);
    tail.lineTo(5, 19.5);
    tail.lineTo(10, 15.2);
    // The path stays open, so no line is drawn across its top, yet it is filled as if closed. The
    // fill covers most of the board's lower border between x = 6 and 10, which joins the tail to
    // the board.
    p.drawPath(tail);
    p.setPen(QPen(Slate, 1.4));
    for (int line = 0; line < 3; ++line)
        p.drawLine(QPointF(5.5, 6.8 + line * 2.7),
                   QPointF(line == 2 ? 12 : 16.5, 6.8 + line * 2.7));
    return image;
}

QImage refresh()
{
    QImage image = canvas(22);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 120, 200), 2.4, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree, anticlockwise from three o'clock. The arc runs from 40
    // to 320 degrees and leaves a gap on the right; the arrow head below covers its start, near
    // (16.4, 6.5).
    p.drawArc(QRectF(4, 4, 14, 14), 40 * 16, 280 * 16);
    QPainterPath head;
    head.moveTo(13.5, 1.5);
    head.lineTo(19.5, 5.5);
    head.lineTo(13, 9);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 120, 200));
    p.drawPath(head);
    return image;
}

QImage minimise()
{
    QImage image = canvas(22);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Outline, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 3.5, 17, 14));
    p.setBrush(Slate);
    p.drawRect(QRectF(2.5, 3.5, 17, 3));
    p.setPen(QPen(Outline, 2.2));
    p.drawLine(QPointF(6, 14), QPointF(13, 14));
    return image;
}

QImage onlineDot()
{
    QImage image = canvas(22);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The light's centre is up and left of the dot's own, (11, 11). Beyond its radius of 9 the
    // gradient keeps the last colour, so the far rim is plain dark green.
    QRadialGradient shine(QPointF(9, 8), 9);
    shine.setColorAt(0, QColor(170, 255, 150));
    shine.setColorAt(1, QColor(20, 170, 40));
    p.setPen(QPen(QColor(16, 100, 30), 1));
    p.setBrush(shine);
    p.drawEllipse(QRectF(3.5, 3.5, 15, 15));
    return image;
}

// The program's icon: three computers on one network, one of them speaking;
// in the notification area, the speaking one in the colour of the own state.
QImage programIcon(int size, const QColor& speaking = QColor(0, 230, 0))
{
    QImage image = canvas(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale along with the shapes: at size 16 the factor is 0.25, and the 3.5 wide
    // links become 0.875 pixels.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(Slate);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    const QPointF nodes[] = {{18, 44}, {46, 44}, {32, 20}};
    p.setPen(QPen(QColor(235, 240, 246), 3.5));
    // The links run from centre to centre and must come before the circles, which then cover their
    // ends.
    p.drawLine(nodes[0], nodes[1]);
    p.drawLine(nodes[1], nodes[2]);
    p.drawLine(nodes[2], nodes[0]);
    p.setPen(QPen(QColor(52, 60, 72), 2));
    p.setBrush(QColor(235, 240, 246));
    p.drawEllipse(nodes[0], 7, 7);
    p.drawEllipse(nodes[1], 7, 7);
    p.setBrush(speaking);
    p.drawEllipse(nodes[2], 9, 9);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    save(computer(QColor(150, 150, 150)), folder, "state-offline");
    save(computer(QColor(0, 200, 60)), folder, "state-online");
    {
        QImage away = computer(QColor(230, 160, 30));
        // Declared after the image, so it is destroyed first; a painter must not outlive what it
        // paints on.
        QPainter p(&away);
        p.setRenderHint(QPainter::Antialiasing);
        moon(p);
        save(away, folder, "state-away");
    }
    {
        QImage unread = computer(QColor(60, 120, 220));
        QPainter p(&unread);
        p.setRenderHint(QPainter::Antialiasing);
        envelope(p, QRectF(9.5, 10.5, 11, 8));
        save(unread, folder, "state-unread");
    }
    save(onlineDot(), folder, "menu-online");
    save(board(), folder, "menu-public");
    save(refresh(), folder, "menu-clean");
    save(minimise(), folder, "menu-minimize");
    save(gear(), folder, "menu-options");
    save(programIcon(64), folder, "tolvex");
    // The tray icon, one for each state of the user: the state pictures'
    // colours, and a moon for away.
    save(programIcon(64), folder, "tray-online");
    save(programIcon(64, QColor(150, 150, 150)), folder, "tray-offline");
    {
        QImage away = programIcon(64, QColor(230, 160, 30));
        QPainter p(&away);
        p.setRenderHint(QPainter::Antialiasing);
        // The moon's middle (16, 14) on the speaking computer's (32, 20).
        p.translate(32 - 16 * 1.6, 20 - 14 * 1.6);
        // Scaling comes after the translation, so it applies to the moon's coordinates first: x =
        // 16 becomes 25.6, and the shift of 6.4 brings it to 32. The moon's circle grows from 10
        // to 16 units across, inside the disc's 18.
        p.scale(1.6, 1.6);
        moon(p);
        save(away, folder, "tray-away");
    }
    // The other sizes of the desktop's icon theme; 64 is the one above.
    for (int size : {16, 22, 24, 32, 48, 128, 256})
        save(programIcon(size), folder,
             QStringLiteral("tolvex-%1").arg(size).toLatin1().constData());
    return 0;
}
