/*
 * Checks the looks piece by piece, without a main window: pictures loaded by id, the font builder,
 * the button's picture states and the progress bar. LoadPngResource returns 1 with the image
 * filled, or 0 with a null image still null, and the pixels are then compared with values worked
 * out here. Luminance feeds Contrast, which is applied to every pixel under a caption. The button
 * and the bar are driven by direct calls, sent events and grabs, so neither has to be shown.
 */
#include "ui/gdip_button.h"
#include "ui/png_resource.h"
#include "ui/style_progress.h"
#include "ui/ui_font.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Gives the relative luminance of WCAG, from 0 for black to 1 for white. Each channel is first
// taken out of the sRGB curve, as the weights hold only for linear light: grey 200 is 0.784 as a
// fraction and about 0.578 in linear light. Alpha is ignored.
double Luminance(QRgb c) {
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

// The lighter colour goes on top, so the order of the arguments does not matter and the ratio runs
// from 1 for equal colours to 21 for black on white. Grey 200 on black gives (0.578 + 0.05) /
// 0.05, about 12.6.
double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Pictures, EveryPictureHasItsSize) {
    struct Case {
        window::PictureId id;
        int width, height;
    };
    for (const Case& c :
         {Case{window::PictureId::ProgramButton, 338, 157}, Case{window::PictureId::JobButton, 338, 63},
          Case{window::PictureId::JobButtonAlt, 338, 63}, Case{window::PictureId::MainBackground, 800, 600},
          Case{window::PictureId::PopupBackground, 458, 334}, Case{window::PictureId::PopupButton, 258, 63},
          Case{window::PictureId::PopupButtonAlt, 258, 63}}) {
        SCOPED_TRACE(static_cast<int>(c.id));
        QImage image;
        ASSERT_EQ(LoadPngResource(c.id, image), 1);
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
        EXPECT_TRUE(image.hasAlphaChannel());
    }
    QImage none;
    EXPECT_EQ(LoadPngResource(window::PictureId{999}, none), 0);
    EXPECT_TRUE(none.isNull());
    EXPECT_FALSE(LoadAppIcon().availableSizes().isEmpty());
}

TEST(Pictures, PreloadedPicturesAreTheDecodedOnes) {
    QImage fresh143;
    QImage fresh144;
    ASSERT_EQ(LoadPngResource(window::PictureId::PopupButton, fresh143), 1);
    ASSERT_EQ(LoadPngResource(window::PictureId::PopupButtonAlt, fresh144), 1);
    {
        // The unknown id stands between two good ones: a picture that fails must not keep the one
        // after it from being loaded.
        CPngPreload preload(
            {window::PictureId::PopupButton, window::PictureId{998}, window::PictureId::PopupButtonAlt});
        // Asked for while the other thread may still be decoding: waits for its result.
        QImage early;
        EXPECT_EQ(LoadPngResource(window::PictureId::PopupButtonAlt, early), 1);
        EXPECT_EQ(early, fresh144);
        QImage missing;
        EXPECT_EQ(LoadPngResource(window::PictureId{998}, missing), 0);
        EXPECT_TRUE(missing.isNull());
    }
    QImage later;
    EXPECT_EQ(LoadPngResource(window::PictureId::PopupButton, later), 1);
    EXPECT_EQ(later, fresh143);
    // QImage shares its pixels until one holder writes. The write must detach this copy, or the
    // next load of the same id could show the changed corner.
    later.setPixel(0, 0, qRgba(1, 2, 3, 255));
    QImage again;
    LoadPngResource(window::PictureId::PopupButton, again);
    EXPECT_EQ(again, fresh143) << "a caller's change stays its own";
}

// Each text sits on a part of a picture; light grey text must stay readable on every pixel of that part.
TEST(Pictures, TextsKeepTheirContrastOnThePictures) {
    struct Case {
        const char* what;
        window::PictureId picture;
        QRect area; // in the picture's coordinates
        QRgb text;
        // Lowest contrast allowed. At 4.5, a pixel under grey 200 may have a luminance of up to
        // about 0.09, and one under white up to about 0.18.
        double needed;
    };
    const QRgb grey = qRgb(200, 200, 200);
    const QRgb white = qRgb(255, 255, 255);
    const Case cases[] = {
        {"main title", window::PictureId::MainBackground, QRect(35, 45, 730, 40), grey, 4.5},
        {"programming caption", window::PictureId::ProgramButton, QRect(20, 40, 298, 77), grey, 4.5},
        {"update caption", window::PictureId::JobButton, QRect(20, 10, 298, 43), grey, 4.5},
        {"update caption, alternate", window::PictureId::JobButtonAlt, QRect(20, 10, 298, 43), grey, 4.5},
        {"message box title", window::PictureId::PopupBackground, QRect(10, 3, 450 - 4, 41), grey, 4.5},
        {"message box text", window::PictureId::PopupBackground, QRect(30, 80, 410, 100), grey, 4.5},
        {"message box button", window::PictureId::PopupButton, QRect(20, 10, 218, 43), white, 4.5},
        {"message box button, alternate", window::PictureId::PopupButtonAlt, QRect(20, 10, 218, 43), white,
         4.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image;
        ASSERT_EQ(LoadPngResource(c.picture, image), 1);
        image = image.convertToFormat(QImage::Format_ARGB32);
        double worst = 100;
        // QRect::bottom() and right() are the last row and column inside the area, hence the <= in
        // both loops: top 45 and height 40 end at row 84.
        for (int y = c.area.top(); y <= c.area.bottom(); ++y)
            for (int x = c.area.left(); x <= c.area.right(); ++x)
                worst = std::min(worst, Contrast(c.text, image.pixel(x, y)));
        EXPECT_GE(worst, c.needed);
    }
}

TEST(CreateUiFont, TakesHeightWeightAndFallsBackForMissingFaces) {
    const QFont font = CreateUiFont(22, 600, "No Such Face Installed");
    EXPECT_EQ(font.pixelSize(), 22);
    EXPECT_EQ(font.weight(), 600);
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    // A face that is missing gives way to an installed family, which must draw Chinese text.
    EXPECT_TRUE(QFontInfo(font).exactMatch() || !QFontInfo(font).family().isEmpty());
    const QString chinese = QString::fromUtf8("固件更新工具");
    QFontMetrics metrics(font);
    EXPECT_GT(metrics.horizontalAdvance(chinese), 0);

    // The sign of the height is dropped, and a weight of 0 means the normal weight.
    EXPECT_EQ(CreateUiFont(-26, 800, "x").pixelSize(), 26);
    EXPECT_EQ(CreateUiFont(24, 0, "x").weight(), QFont::Normal);
}

TEST(GdipButton, StatePicturesFollowTheirRules) {
    QImage source(4, 4, QImage::Format_ARGB32);
    source.fill(qRgba(100, 150, 200, 255));
    source.setPixel(0, 0, qRgba(255, 0, 10, 255));

    const QImage shifted = ShiftedPicture(source).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(shifted.pixel(0, 0)), 0) << "the top row and left column are left open";
    EXPECT_EQ(shifted.pixel(1, 1), source.pixel(0, 0));
    EXPECT_EQ(shifted.pixel(3, 3), source.pixel(2, 2));

    const QImage hot = BrightenedPicture(source).convertToFormat(QImage::Format_ARGB32);
    // 100/255 * 1.05 + 0.05 = 0.4618 -> 118; 150 -> 170; 255 saturates; 0 becomes 0.05 -> 13.
    EXPECT_EQ(hot.pixel(1, 1), qRgba(118, 170, 223, 255));
    EXPECT_EQ(hot.pixel(0, 0), qRgba(255, 13, 23, 255));

    const QImage grey = GreyPicture(source).convertToFormat(QImage::Format_ARGB32);
    // The weights add up to 1, so white stays white. Here the sum is 30 + 88.5 + 22 = 140.5, on
    // the edge between two levels, so the level is computed instead of written as a number.
    const int level = static_cast<int>(std::lround(0.3 * 100 + 0.59 * 150 + 0.11 * 200));
    EXPECT_EQ(grey.pixel(1, 1), qRgba(level, level, level, 255));
}

TEST(GdipButton, StatePicturesHoldForEveryChannelValue) {
    // Every value in every channel, opaque; the rules applied to each pixel by hand.
    QImage source(256, 3, QImage::Format_ARGB32);
    // Red runs through all values in the first row, green in the second and blue in the third. The
    // other channels mostly differ from it, so that swapped channels would be noticed.
    for (int v = 0; v < 256; ++v) {
        source.setPixel(v, 0, qRgba(v, 255 - v, v / 2, 255));
        source.setPixel(v, 1, qRgba(v / 3, v, 255 - v, 255));
        source.setPixel(v, 2, qRgba(255 - v, v / 5, v, 255));
    }
    const QImage hot = BrightenedPicture(source).convertToFormat(QImage::Format_ARGB32);
    const QImage grey = GreyPicture(source).convertToFormat(QImage::Format_ARGB32);
    // In steps of 255 this is v * 1.05 + 12.75: 230 gives 254.25 and so 254, 231 gives 255.3 and
    // so 255, and from 232 on the clamp is needed.
    auto lift = [](int v) {
        return std::clamp(static_cast<int>(std::lround((v / 255.0 * 1.05 + 0.05) * 255.0)), 0, 255);
    };
    int wrong = 0;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 256; ++x) {
            const QRgb c = source.pixel(x, y);
            const int g = static_cast<int>(std::lround(0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c)));
            wrong += hot.pixel(x, y) != qRgba(lift(qRed(c)), lift(qGreen(c)), lift(qBlue(c)), 255);
            wrong += grey.pixel(x, y) != qRgba(g, g, g, 255);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(GdipButton, ShowsTheLookStateItIsGiven) {
    CGdipButton button;
    ASSERT_TRUE(button.LoadStdImage(window::PictureId::JobButton));
    ASSERT_TRUE(button.LoadAltImage(window::PictureId::JobButtonAlt));
    button.SetCaptionColor(QColor(200, 200, 200));
    button.resize(338, 63);
    EXPECT_EQ(button.CurrentPicture(), CGdipButton::Picture::Normal);
    // Both states at once: the 1 for disabled wins over the 2, which shows only after the first
    // argument returns to 0.
    button.SetLookState(1, 2);
    EXPECT_EQ(button.CurrentPicture(), CGdipButton::Picture::Disabled);
    EXPECT_EQ(button.CurrentCaptionColor(), QColor(128, 128, 128));
    button.SetLookState(0, 2);
    EXPECT_EQ(button.CurrentPicture(), CGdipButton::Picture::Alternate);
    button.SetLookState(0, 0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.CurrentPicture(), CGdipButton::Picture::Hot);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.CurrentPicture(), CGdipButton::Picture::Normal);
    button.setDown(true);
    EXPECT_EQ(button.CurrentPicture(), CGdipButton::Picture::Pressed);
    button.setDown(false);
    EXPECT_EQ(button.CurrentCaptionColor(), QColor(200, 200, 200));
}

TEST(StyleProgress, FillsItsShareOfTheReducedRectangle) {
    StyleProgress bar;
    bar.resize(770, 40);
    // One pixel of frame, then one more pixel around the bar.
    EXPECT_EQ(bar.BarRect(), QRect(2, 2, 766, 36));
    struct Case {
        int lower, upper, pos, width, shownPos;
    };
    // The width is the share of 766 pixels: 50 of 100 gives 383, and 1 of 3 gives 255.33, shown as
    // 255. Positions outside the range are held at its ends, and the empty range 0..0 has to give
    // width 0, not a division by zero.
    const Case cases[] = {
        {0, 100, 0, 0, 0},  {0, 100, 50, 383, 50}, {0, 100, 100, 766, 100}, {0, 100, 250, 766, 100},
        {0, 100, -3, 0, 0}, {0, 3, 1, 255, 1},     {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " at " << c.pos);
        // The range comes first, so that the position is judged by this case's range and not by
        // the one before.
        bar.SetRange(c.lower, c.upper);
        bar.SetPos(c.pos);
        EXPECT_EQ(bar.GetPos(), c.shownPos);
        EXPECT_EQ(bar.BarWidth(), c.width);
    }

    bar.SetRange(0, 100);
    bar.SetPos(50);
    const QImage shot = bar.grab().toImage();
    // At 50 of 100 the bar covers x from 2 to 384, so 100 lies in the filled part and 600 in the
    // open one.
    const QRgb filled = shot.pixel(100, 30);
    const QRgb open = shot.pixel(600, 30);
    EXPECT_GT(qGreen(filled), 2 * qRed(filled)) << "the filled part is green";
    EXPECT_LT(std::abs(qRed(open) - qGreen(open)), 12) << "the trough is grey";
}

} // namespace
