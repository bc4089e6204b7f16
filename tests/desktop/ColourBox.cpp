// SPDX-License-Identifier: GPL-3.0-or-later
// Where a colour is on a screenshot: prints the smallest rectangle holding
// every pixel of exactly that colour, as "LEFT TOP RIGHT BOTTOM COUNT", or
// "none" when no pixel has it. For tests that look at what a compositor
// shows rather than at what the window system reports.
//
// Usage: colour_box IMAGE RRGGBB
#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: colour_box IMAGE RRGGBB\n");
        return 2;
    }
    const QImage image =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QColor colour(QStringLiteral("#") + QString::fromLatin1(argv[2]));
    if (image.isNull() || !colour.isValid()) {
        std::fprintf(stderr, "colour_box: cannot read %s or the colour %s\n", argv[1], argv[2]);
        return 2;
    }
    const QRgb wanted = colour.rgb();
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    long count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) != (wanted & 0xffffff))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            ++count;
        }
    }
    if (count == 0)
        std::printf("none\n");
    else
        std::printf("%d %d %d %d %ld\n", left, top, right, bottom, count);
    return 0;
}
