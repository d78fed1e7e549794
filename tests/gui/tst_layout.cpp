// The windows as laid out: sizes, positions, captions, items, defaults, tab order, flags,
// the picture's hint and focus frame.

#include "Parts.h"
#include "BoxCatcher.h"
#include "FormFont.h"
#include "ImageButton.h"
#include "MainForm.h"
#include "RadioGroup.h"
#include "ReportBox.h"
#include "ElideNames.h"
#include "SelectedItem.h"
#include "WaitingDialog.h"
#include "error_entry.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QRadioButton>
#include <QRawFont>
#include <QScreen>
#include <QStyleOptionProgressBar>
#include <QTreeView>
#include <QtTest>
#include <X11/Xlib.h>

// This registration lets TReportKind serve as a QTest data column, fetched with QFETCH in
// reportBoxes.
Q_DECLARE_METATYPE(TReportKind)

namespace {

// The Motif hints of an X window, as window managers read them: {flags, functions,
// decorations}; empty when it has none.
std::vector<unsigned long> MotifHints(WId window)
{
    // The result stays empty when there is no display or no usable property.
    std::vector<unsigned long> hints;
    // This opens a connection of its own to the default display, apart from Qt's, and closes it
    // before returning.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return hints;
    const Atom name = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // The call asks for up to five 32-bit items from offset 0. Xlib hands back format-32 data as
    // an array of unsigned long, hence the cast below.
    if (XGetWindowProperty(display, window, name, 0, 5, False, AnyPropertyType, &type, &format, &count, &left, &data) ==
            Success &&
        data && format == 32 && count >= 3) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        // Only flags, functions and decorations are kept; any later items are ignored.
        hints.assign(values, values + 3);
    }
    // Whatever Xlib allocated is freed, even when the property did not match.
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return hints;
}

// The Motif bits of the hints.
constexpr unsigned long MWM_HINTS_FUNCTIONS = 1, MWM_HINTS_DECORATIONS = 2;
// ALL: everything but the bits given.
constexpr unsigned long MWM_ALL = 1, MWM_FUNC_MINIMIZE = 8, MWM_FUNC_MAXIMIZE = 16, MWM_FUNC_CLOSE = 32;
// These decoration bits are checked against the third hint.
constexpr unsigned long MWM_DECOR_MINIMIZE = 32, MWM_DECOR_MAXIMIZE = 64;

// Where the two forms place their controls, in their parent's coordinates.
struct TPlace {
    const char* Name;
    QRect Geometry;
};
constexpr TPlace PLACES[] = {
    {"Image1", {16, 8, 160, 120}},
    {"VideoRateRadio", {16, 141, 160, 122}},
    {"AudioBitrateRadio", {16, 275, 160, 122}},
    {"Count", {16, 18, 281, 17}},
    {"Process", {16, 50, 281, 17}},
    {"BatchProgressBar", {16, 82, 281, 17}},
    {"CancelButton", {116, 112, 80, 25}},
};

// The lookup is linear, by name. An unknown name stops the whole run through qFatal, so a misspelt
// name in a test shows up at once.
QRect Place(const QString& name)
{
    for (const TPlace& place : PLACES) {
        if (name == QLatin1String(place.Name))
            return place.Geometry;
    }
    qFatal("no place for %s", qPrintable(name));
}

// A batch whose files (names in /v/) all run at stage, with the bar at fraction.
tovrane::TBatchSnapshot Running(const QStringList& names, tovrane::TStage stage = tovrane::TStage::Mux,
                                double fraction = 0, const QString& timeLeft = {})
{
    tovrane::TBatchSnapshot snapshot;
    for (const QString& name : names) {
        tovrane::TBatchFile file;
        // Ids run 0, 1, 2 and so on, in the order of the names.
        file.Id = snapshot.Files.size();
        file.Path = "/v/" + name.toStdString();
        file.State.Phase = tovrane::TFileState::TPhase::Running;
        file.State.Stage = stage;
        snapshot.Files.push_back(file);
    }
    // The batch counts as ended only when it has no files, which is the case for Bar's snapshots.
    snapshot.AllEnded = names.isEmpty();
    snapshot.Fraction = fraction;
    snapshot.TimeLeft = timeLeft.toStdString();
    return snapshot;
}

// f1.pmp, f2.pmp, ... running in their mux.
tovrane::TBatchSnapshot Muxing(int count)
{
    // For example, Muxing(3) gives f1.pmp, f2.pmp and f3.pmp, each running in its mux.
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QStringLiteral("f%1.pmp").arg(i));
    return Running(names);
}

// The bar alone.
tovrane::TBatchSnapshot Bar(double fraction, const QString& timeLeft = {})
{
    // This snapshot has no files and AllEnded set, and only the fraction and time left are meant
    // to be drawn.
    return Running({}, tovrane::TStage::Mux, fraction, timeLeft);
}

}  // namespace

// Each private slot runs as one test, and a slot ending in _data supplies the rows for its
// namesake.
class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void mainWindow();
    void radioGroups_data();
    void radioGroups();
    void tabOrder_data();
    void tabOrder();
    void pictureHint();
    void pictureFocusFrame();
    void formFontHasChineseGlyphs();
    void progressWindow();
    void progressLabelsCutLongTexts();
    void longNamesElidedInTheMiddle_data();
    void longNamesElidedInTheMiddle();
    void namesKeepWhatDiffers_data();
    void namesKeepWhatDiffers();
    void accessibleNames();
    void queueLook_data();
    void queueLook();
    void centredOnOwnerThenStays();
    void barText_data();
    void barText();
    void userCloseIgnoredUntilAllowed();
    void cancelOnceThenDisabled();
    void progressBarNeverGoesBack();
    void reportBoxes_data();
    void reportBoxes();
};

void TestLayout::mainWindow()
{
    Tm_MainForm form("/nowhere/");
    QCOMPARE(form.windowTitle(), QStringLiteral("Tovrane"));
    // A minimum equal to the maximum makes the size of 192 by 407 fixed.
    QCOMPARE(form.size(), QSize(192, 407));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    // Masking the flags with Qt::WindowType_Mask leaves the window type alone, which must be a
    // dialog.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(form.acceptDrops());

    QCOMPARE(Part<TImageButton>(form, "Image1")->geometry(), Place("Image1"));
    QCOMPARE(Part<TImageButton>(form, "Image1")->pixmap().size(), QSize(160, 120));
    QCOMPARE(Part<TImageButton>(form, "Image1")->alignment(), Qt::AlignCenter);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    // Centred on the screen's available area, within 2 px in Manhattan distance.
    QVERIFY((form.frameGeometry().center() - screenCentre).manhattanLength() <= 2);
    // What the window manager is told: of the buttons and functions a caption bar may
    // offer, the close button only. (openbox shows its buttons all the same.)
    const std::vector<unsigned long> hints = MotifHints(form.winId());
    QCOMPARE(hints.size(), size_t(3));
    // Both the functions field and the decorations field must be marked as in use, or the window
    // manager ignores them.
    QCOMPARE(hints[0] & (MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS), MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS);
    // MWM_ALL must be off so that the set bits list what is granted. Of minimize, maximize and
    // close, only close is on, so a functions value of 32 passes.
    QCOMPARE(hints[1] & (MWM_ALL | MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE | MWM_FUNC_CLOSE), MWM_FUNC_CLOSE);
    // No decoration bit among ALL, minimize and maximize may be set.
    QCOMPARE(hints[2] & (MWM_ALL | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE), 0ul);
}

void TestLayout::radioGroups_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("VideoRateRadio") << "VideoRateRadio" << QStringLiteral("视频帧率")
                                    << QStringList{QStringLiteral("自动"), "23.976", "25.000", "29.970"};
    QTest::newRow("AudioBitrateRadio") << "AudioBitrateRadio" << QStringLiteral("MP3-->AAC 压缩码率")
                                       << QStringList{"128K", "192K", "256K", QStringLiteral("不转换（保留MP3）")};
}

void TestLayout::radioGroups()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QStringList, items);

    Tm_MainForm form("/nowhere/");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The row's name selects which of the two groups is checked.
    TRadioGroup* group = name == "VideoRateRadio" ? Part<TRadioGroup>(form, "VideoRateRadio") : Part<TRadioGroup>(form, "AudioBitrateRadio");
    QCOMPARE(group->geometry(), Place(name));
    QCOMPARE(group->title(), caption);
    // The first item is checked on a new form.
    QCOMPARE(group->ItemIndex(), 0);
    QCOMPARE(SelectedText(*group), items[0]);
    // Each item must sit lower than the one before it and lie within the group's contents.
    int previousTop = -1;
    for (int i = 0; i < items.size(); ++i) {
        QRadioButton* item = group->Item(i);
        QVERIFY(item);
        QCOMPARE(item->text(), items[i]);
        QVERIFY(item->y() > previousTop);  // one below the other
        previousTop = item->y();
        QVERIFY(group->contentsRect().contains(item->geometry()));
    }
    // Asking for one index past the last item gives null.
    QVERIFY(!group->Item(items.size()));

    // The click lands 6 px from the left at mid-height, on the item's indicator.
    QTest::mouseClick(group->Item(2), Qt::LeftButton, {}, QPoint(6, group->Item(2)->height() / 2));
    QCOMPARE(group->ItemIndex(), 2);
    QCOMPARE(SelectedText(*group), items[2]);
    // Checking item 2 unchecks item 0, so the group is exclusive.
    QVERIFY(!group->Item(0)->isChecked());
}

void TestLayout::tabOrder_data()
{
    QTest::addColumn<int>("bitrateItem");  // checked
    QTest::addColumn<int>("rateItem");     // checked
    QTest::newRow("first items") << 0 << 0;
    // Tab stops at a group's checked item, wherever it is.
    QTest::newRow("last bit rate, second frame rate") << 3 << 1;
}

void TestLayout::tabOrder()
{
    QFETCH(int, bitrateItem);
    QFETCH(int, rateItem);
    Tm_MainForm form("/nowhere/");
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // This waits until the form has given focus to a widget; the picture gets it first.
    QTRY_VERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget(), Part<TImageButton>(form, "Image1"));

    // Clicking checks these items, which become the group's tab stops.
    for (QRadioButton* item : {Part<TRadioGroup>(form, "AudioBitrateRadio")->Item(bitrateItem), Part<TRadioGroup>(form, "VideoRateRadio")->Item(rateItem)})
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    // Focus goes back to the picture so that the round starts from it.
    Part<TImageButton>(form, "Image1")->setFocus(Qt::OtherFocusReason);
    // Round the window and back to the picture.
    const QList<QWidget*> stops{Part<TRadioGroup>(form, "AudioBitrateRadio")->Item(bitrateItem), Part<TRadioGroup>(form, "VideoRateRadio")->Item(rateItem),
                                Part<TImageButton>(form, "Image1")};
    // Tab visits the bit-rate group before the frame-rate group, although the frame-rate group is
    // higher on the form (y 141 against 275).
    for (QWidget* next : stops) {
        QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestLayout::pictureHint()
{
    Tm_MainForm form("/nowhere/");
    const QString hint = QStringLiteral("把 PMP 文件或文件夹拖到这里，或点击选择文件");
    QCOMPARE(Part<TImageButton>(form, "Image1")->toolTip(), hint);
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(Part<TImageButton>(form, "Image1"));
    QVERIFY(picture);
    // The hint serves as the tooltip and as the accessible description alike.
    QCOMPARE(picture->text(QAccessible::Description), hint);
}

// Focused by the keyboard, the picture gets a frame all round its edge; inside it, the
// picture stays as it is.
void TestLayout::pictureFocusFrame()
{
    Tm_MainForm form("/nowhere/");
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Three Tabs go round from the picture's first focus and back to it, so this time the picture
    // holds keyboard focus.
    for (int stop = 0; stop < 3; ++stop)
        QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Part<TImageButton>(form, "Image1"));
    const QImage focused = Part<TImageButton>(form, "Image1")->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // One more Tab moves focus off the picture, so the second grab is taken unfocused.
    QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
    const QImage unfocused = Part<TImageButton>(form, "Image1")->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // Unfocused, the widget shows its pixmap exactly, pixel for pixel.
    QCOMPARE(unfocused, Part<TImageButton>(form, "Image1")->pixmap().toImage().convertToFormat(QImage::Format_RGB32));
    const QRect edge = focused.rect();
    // Every pixel of the outermost ring, along top, bottom, left and right, must differ when
    // focused.
    for (int x = edge.left(); x <= edge.right(); ++x)
        for (int y : {edge.top(), edge.bottom()})
            QVERIFY2(focused.pixel(x, y) != unfocused.pixel(x, y), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    for (int y = edge.top(); y <= edge.bottom(); ++y)
        for (int x : {edge.left(), edge.right()})
            QVERIFY2(focused.pixel(x, y) != unfocused.pixel(x, y), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    // Only a band 4 px wide may change. For the 160 by 120 picture, the inner 152 by 112 at (4, 4)
    // must be unchanged.
    const QRect inside = edge.adjusted(4, 4, -4, -4);
    QCOMPARE(focused.copy(inside), unfocused.copy(inside));
}

void TestLayout::formFontHasChineseGlyphs()
{
    const QFont font = FormFont();
    // The form font is 8 points.
    QCOMPARE(font.pointSize(), 8);
    // A raw font for the Simplified Chinese writing system; it is invalid when no installed font
    // covers that script.
    const QRawFont chinese = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
    QVERIFY2(chinese.isValid(), "no font with Chinese glyphs is installed");
    // Each character of the string, taken from the windows' Chinese texts, must have a glyph.
    for (QChar c : QStringLiteral("进度处理视频帧率压缩码恭喜你成功转换了个文件自动取消未不保留"))
        QVERIFY2(chinese.supportsCharacter(c), qPrintable(QString(c)));
}

void TestLayout::progressWindow()
{
    // The owner is moved and shown so that the dialog's centring on it can be checked.
    Tm_MainForm owner("/nowhere/");
    owner.move(100, 100);
    owner.show();
    Tm_WaitingDialog dialog(&owner);
    // A real title for task switchers and screen readers, though no title bar shows it.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("正在转换 - Tovrane"));
    QCOMPARE(dialog.size(), QSize(312, 150));
    // The fixed size is 312 by 150.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    // A new dialog starts with closing by the user refused; see userCloseIgnoredUntilAllowed.
    QCOMPARE(dialog.CloseAllowed, uint8_t(0));

    // The raised box panel fills the whole frameless dialog.
    QCOMPARE(Part<QFrame>(dialog, "Panel1")->geometry(), dialog.rect());
    QCOMPARE(Part<QFrame>(dialog, "Panel1")->frameShape(), QFrame::Box);
    QCOMPARE(Part<QFrame>(dialog, "Panel1")->frameShadow(), QFrame::Raised);
    QCOMPARE(Part<QFrame>(dialog, "Panel1")->lineWidth(), 1);
    QCOMPARE(Part<QFrame>(dialog, "Panel1")->midLineWidth(), 0);

    // The labels, bar and button are children of the panel, so their places in PLACES are in the
    // panel's coordinates.
    QCOMPARE(Part<QLabel>(dialog, "Count")->parentWidget(), Part<QFrame>(dialog, "Panel1"));
    QCOMPARE(Part<QLabel>(dialog, "Process")->parentWidget(), Part<QFrame>(dialog, "Panel1"));
    QCOMPARE(Part<QLabel>(dialog, "Count")->geometry(), Place("Count"));
    QCOMPARE(Part<QLabel>(dialog, "Process")->geometry(), Place("Process"));
    QCOMPARE(Part<QLabel>(dialog, "Count")->text(), QStringLiteral("进度："));
    QCOMPARE(Part<QLabel>(dialog, "Process")->text(), QStringLiteral("处理："));
    QCOMPARE(Part<QProgressBar>(dialog, "BatchProgressBar")->parentWidget(), Part<QFrame>(dialog, "Panel1"));
    QCOMPARE(Part<QProgressBar>(dialog, "BatchProgressBar")->geometry(), Place("BatchProgressBar"));
    QCOMPARE(Part<QProgressBar>(dialog, "BatchProgressBar")->value(), 0);
    QCOMPARE(Part<QPushButton>(dialog, "CancelButton")->parentWidget(), Part<QFrame>(dialog, "Panel1"));
    QCOMPARE(Part<QPushButton>(dialog, "CancelButton")->geometry(), Place("CancelButton"));
    QCOMPARE(Part<QPushButton>(dialog, "CancelButton")->text(), QStringLiteral("取消"));
    QVERIFY(Part<QPushButton>(dialog, "CancelButton")->isEnabled());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Once shown, the dialog is centred on its owner within 2 px.
    QVERIFY((dialog.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 2);
}

void TestLayout::progressLabelsCutLongTexts()
{
    Tm_WaitingDialog dialog(nullptr);
    dialog.show();
    // 200 copies of one wide character make a name far wider than the 281 px labels.
    const QString name = QString(200, QChar(0x957F)) + QStringLiteral(".pmp");
    // This whole Count line is what the hint must hold.
    const QString longText = QStringLiteral("进度：") + name + QStringLiteral(" (1/1)");
    // Markup is shown as it is.
    const QString longName = QStringLiteral("<b>") + name;
    const QString longLine = longName + QStringLiteral(" (6/6) 压缩音频数据");
    // Each label has a fixed 281 by 17 size, no wrapping and plain text, and the text it shows
    // fits its width.
    const auto fitting = [](QLabel* label) {
        QCOMPARE(label->size(), QSize(281, 17));
        QCOMPARE(label->minimumSize(), label->maximumSize());
        QVERIFY(!label->wordWrap());
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    };
    dialog.Draw(Running({name}));
    // Events are processed so the labels are laid out before they are measured.
    QCoreApplication::processEvents();
    fitting(Part<QLabel>(dialog, "Count"));
    fitting(Part<QLabel>(dialog, "Process"));
    // The name loses its middle; the count and the step stay, and the whole text is the hint.
    const QString count = Part<QLabel>(dialog, "Count")->text();
    QVERIFY2(count.startsWith(QStringLiteral("进度：长")) && count.endsWith(QStringLiteral("长.pmp (1/1)")) &&
                 count.contains(QStringLiteral("…")),
             qPrintable(count));
    QCOMPARE(Part<QLabel>(dialog, "Count")->toolTip(), longText);
    // The accessible name carries the whole text too, so the cut is only visual.
    QCOMPARE(Part<QLabel>(dialog, "Count")->accessibleName(), longText);

    // A text that fits is shown whole, without a hint.
    dialog.Draw(Running({QStringLiteral("a.pmp")}));
    QCOMPARE(Part<QLabel>(dialog, "Count")->text(), QStringLiteral("进度：a.pmp (1/1)"));
    // A text that fits sets no tooltip, and the one left from the long text is cleared.
    QCOMPARE(Part<QLabel>(dialog, "Count")->toolTip(), QString());
    // The Process label shows the Mux stage's text.
    QCOMPARE(Part<QLabel>(dialog, "Process")->text(), QStringLiteral("处理：合成MP4"));

    // In the queue each name loses its middle at the list's width; the whole path is the hint.
    dialog.Draw(Running(QStringList(3, longName) << QStringLiteral("a.pmp"), tovrane::TStage::Encode));
    QCoreApplication::processEvents();
    auto* queue = Part<QTreeView>(dialog, "Queue");
    QVERIFY(queue && queue->isVisible());
    for (int row = 0; row < 3; ++row) {
        const QModelIndex name = queue->model()->index(row, 0);
        const QString shown = name.data().toString();
        QVERIFY2(shown.startsWith(QStringLiteral("<b>长")) && shown.endsWith(QStringLiteral("长.pmp")) &&
                     shown.contains(QStringLiteral("…")),
                 qPrintable(shown));
        // Each cut name fits the width of the first column.
        QVERIFY(queue->fontMetrics().horizontalAdvance(shown) <= queue->columnWidth(0));
        QCOMPARE(name.data(Qt::ToolTipRole).toString(), QStringLiteral("/v/") + longName);
    }
    // The short name in row 3 is shown whole.
    QCOMPARE(queue->model()->index(3, 0).data().toString(), QStringLiteral("a.pmp"));
    // The second column holds the stage text followed by its percentage.
    QCOMPARE(queue->model()->index(3, 1).data().toString(), QStringLiteral("压缩音频数据 0%"));
}

void TestLayout::longNamesElidedInTheMiddle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");  // the end that stays whole
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAC");         // a character of two UTF-16 units
    const QString accented = QString::fromUtf8("e\xCC\x81");              // e and a combining acute accent
    // Each row gives a text far wider than 281 px and the tail that must survive whole.
    QTest::newRow("Chinese, one file") << QStringLiteral("进度：") + QString(80, QChar(0x957F)) + QStringLiteral(".pmp (12/345)")
                                       << QStringLiteral(".pmp (12/345)");
    QTest::newRow("English, one file") << QStringLiteral("File: ") + QString(120, 'x') + QStringLiteral(".pmp (1/2)")
                                       << QStringLiteral(".pmp (1/2)");
    QTest::newRow("running line with its step")
        << QString(90, QChar(0x957F)) + QStringLiteral(".pmp (3/6) 压缩音频数据") << QStringLiteral(".pmp (3/6) 压缩音频数据");
    QTest::newRow("surrogate pairs") << QStringLiteral("进度：") + emoji.repeated(80) + QStringLiteral(".pmp (1/1)")
                                     << QStringLiteral(".pmp (1/1)");
    QTest::newRow("combining marks") << QStringLiteral("进度：") + accented.repeated(120) + QStringLiteral(".pmp (1/1)")
                                     << QStringLiteral(".pmp (1/1)");
    // With nothing after the name, the kept tail is empty, and the end check passes for any text.
    QTest::newRow("no count") << QStringLiteral("处理：") + QString(120, QChar(0x957F)) << QString();
}

void TestLayout::longNamesElidedInTheMiddle()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    // The form font at the labels' width of 281 px.
    const QFontMetrics metrics(FormFont());
    const int width = 281;
    const QString shown = Tm_WaitingDialog::ElidedLine(text, metrics, width);
    QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
    QVERIFY2(shown.endsWith(kept), qPrintable(shown));
    // There is exactly one cut.
    QCOMPARE(shown.count(QStringLiteral("…")), 1);
    // The first three characters are kept, which is the label's prefix in the Chinese rows.
    QVERIFY(shown.startsWith(text.left(3)));
    // Whole characters on both sides of the "…": no half of a pair, no mark without its letter.
    const qsizetype cut = shown.indexOf(QStringLiteral("…"));
    QVERIFY(cut > 0);
    QVERIFY(!shown.at(cut - 1).isHighSurrogate());
    // Something must follow the ellipsis, so the cut is never at the very end.
    QVERIFY(cut + 1 < shown.size());
    QVERIFY(!shown.at(cut + 1).isLowSurrogate());
    QVERIFY(!shown.at(cut + 1).isMark());
    // The two sides are the start and the end of the text.
    QVERIFY(text.startsWith(shown.left(cut)));
    QVERIFY(text.endsWith(shown.mid(cut + 1)));
    // A text that fits stays as it is.
    QCOMPARE(Tm_WaitingDialog::ElidedLine(kept, metrics, width), kept);
}

void TestLayout::namesKeepWhatDiffers_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("kept");  // what each shown name holds; empty: the name as it is
    // A long shared start and a long shared end make every name wider than 300 px, so each one
    // must be cut.
    const QString start = QString(60, QChar(0x957F));
    const QString end = QStringLiteral("的结尾") + QString(50, 'x') + QStringLiteral(".mp4");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAC");
    QTest::newRow("short names stay") << QStringList{"a.mp4", "b.mp4"} << QStringList{"a.mp4", "b.mp4"};
    // The names differ only in the middle, so each shown name must keep its own middle part.
    QTest::newRow("alike but for the middle")
        << QStringList{start + "第一部分" + end, start + "第二部分" + end, start + "第三部分" + end}
        << QStringList{"一部分", "二部分", "三部分"};
    // Duplicates must be shown identically, and the third name differently.
    QTest::newRow("the same name twice, another once")
        << QStringList{start + "甲" + end, start + "甲" + end, start + "乙" + end} << QStringList{"甲", "甲", "乙"};
    QTest::newRow("surrogate pairs around what differs")
        << QStringList{emoji.repeated(40) + "one" + emoji.repeated(40), emoji.repeated(40) + "two" + emoji.repeated(40)}
        << QStringList{"one", "two"};
    // The names differ only in their first character, which must survive the cut.
    QTest::newRow("different starts: cut in the middle as ever")
        << QStringList{"甲" + start + end, "乙" + start + end} << QStringList{"甲", "乙"};
}

// Names cut to a width stay told apart: the part in which they differ stays.
void TestLayout::namesKeepWhatDiffers()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, kept);
    const QFontMetrics metrics(FormFont());
    // The names are cut to a width of 300 px.
    const int width = 300;
    const QStringList shown = ElidedNames(names, metrics, width);
    // There is one shown name for each input, in the same order.
    QCOMPARE(shown.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY2(metrics.horizontalAdvance(shown[i]) <= width, qPrintable(shown[i]));
        QVERIFY2(shown[i].contains(kept[i]), qPrintable(shown[i]));
        // No half of a pair beside a cut.
        for (qsizetype at = shown[i].indexOf(QStringLiteral("…")); at >= 0; at = shown[i].indexOf(QStringLiteral("…"), at + 1)) {
            QVERIFY(at == 0 || !shown[i].at(at - 1).isHighSurrogate());
            QVERIFY(at + 1 >= shown[i].size() || !shown[i].at(at + 1).isLowSurrogate());
        }
        // Names that differ are shown differently, and the same name alike.
        for (int j = 0; j < names.size(); ++j)
            QCOMPARE(shown[i] == shown[j], names[i] == names[j]);
    }
}

// Screen readers name every control of both windows.
void TestLayout::accessibleNames()
{
    Tm_MainForm form("/nowhere/");
    Tm_WaitingDialog dialog(&form);
    // A control with no accessible interface gives an empty name, so it fails the comparison
    // instead of crashing the test.
    const auto name = [](QObject* control) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    QCOMPARE(name(Part<TRadioGroup>(form, "VideoRateRadio")), QStringLiteral("视频帧率"));
    QCOMPARE(name(Part<TRadioGroup>(form, "AudioBitrateRadio")), QStringLiteral("MP3-->AAC 压缩码率"));
    QCOMPARE(name(Part<TImageButton>(form, "Image1")), QStringLiteral("选择 PMP 文件"));
    QCOMPARE(name(Part<QFrame>(dialog, "Panel1")), QStringLiteral("进度"));
    QCOMPARE(name(Part<QProgressBar>(dialog, "BatchProgressBar")), QStringLiteral("转换进度"));
    QCOMPARE(name(Part<QPushButton>(dialog, "CancelButton")), QStringLiteral("取消转换"));
    QCOMPARE(name(&dialog), QStringLiteral("正在转换 - Tovrane"));
}

void TestLayout::queueLook_data()
{
    QTest::addColumn<int>("files");
    QTest::newRow("2 files") << 2;
    // Nine files are more than the list shows at once, so it scrolls.
    QTest::newRow("9 files: the list scrolls") << 9;
    QTest::newRow("40 files") << 40;
}

// Two files or more: the count of the files that have ended, every file in the list with
// its state, the bar below and the buttons in a row, Cancel at the right; a size of its
// own for the batch, which neither shrinks nor grows as files come and end.
void TestLayout::queueLook()
{
    QFETCH(int, files);
    Tm_WaitingDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // One file keeps the 312 by 150 layout, with the name and (1/1) in Count and no queue.
    dialog.Draw(Muxing(1));
    QCOMPARE(dialog.size(), QSize(312, 150));
    QCOMPARE(Part<QLabel>(dialog, "Count")->text(), QStringLiteral("进度：f1.pmp (1/1)"));
    QVERIFY(!Part<QWidget>(dialog, "Queue")->isVisible());

    // Two or more files switch the dialog to its queue.
    dialog.Draw(Muxing(files));
    auto* queue = Part<QTreeView>(dialog, "Queue");
    // Count now shows ended files over the total, starting at 0.
    QCOMPARE(Part<QLabel>(dialog, "Count")->text(), QStringLiteral("进度：已完成 0/%1").arg(files));
    // The Process label is hidden in the queue view.
    QVERIFY(!Part<QLabel>(dialog, "Process")->isVisible());
    QVERIFY(queue->isVisible());
    QCOMPARE(queue->model()->rowCount(), files);
    for (int row = 0; row < files; ++row) {
        QCOMPARE(queue->model()->index(row, 0).data().toString(), QStringLiteral("f%1.pmp").arg(row + 1));
        QCOMPARE(queue->model()->index(row, 1).data().toString(), QStringLiteral("合成MP4 0%"));
    }
    const int halfScreen = dialog.screen()->availableGeometry().width() / 2;
    // The width lies between 480 and the larger of 480 and half the screen. A 1920 px screen
    // allows 480 to 960, while an 800 px screen allows only 480.
    QVERIFY2(dialog.width() >= 480 && dialog.width() <= std::max(halfScreen, 480), qPrintable(QString::number(dialog.width())));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(Part<QFrame>(dialog, "Panel1")->geometry(), dialog.rect());
    const QRect cancel = Part<QPushButton>(dialog, "CancelButton")->geometry();
    const QRect pause = Part<QPushButton>(dialog, "PauseButton")->geometry();
    const QRect remove = Part<QPushButton>(dialog, "RemoveButton")->geometry();
    const QRect bar = Part<QProgressBar>(dialog, "BatchProgressBar")->geometry();
    // Cancel is rightmost and Pause is right of Remove, all inside the dialog.
    QVERIFY(dialog.rect().contains(cancel) && cancel.right() > pause.right() && pause.left() > remove.right());
    QCOMPARE(pause.top(), cancel.top());
    // From top to bottom: the queue, the bar, then the buttons.
    QVERIFY(bar.bottom() < cancel.top() && queue->geometry().bottom() < bar.top());
    QCOMPARE(Part<QPushButton>(dialog, "PauseButton")->text(), QStringLiteral("暂停"));
    QCOMPARE(Part<QPushButton>(dialog, "RemoveButton")->text(), QStringLiteral("移除"));

    // More files, then some ended: the same size and places.
    const QSize size = dialog.size();
    // Three more files are added and the first files ended as converted, so the list grows and the
    // count moves.
    tovrane::TBatchSnapshot more = Muxing(files + 3);
    for (int row = 0; row < files; ++row) {
        more.Files[row].State.Phase = tovrane::TFileState::TPhase::Ended;
        more.Files[row].State.Outcome.End = tovrane::TFileOutcome::TEnd::Converted;
    }
    dialog.Draw(more);
    QCOMPARE(dialog.size(), size);
    QCOMPARE(Part<QPushButton>(dialog, "CancelButton")->geometry(), cancel);
    QCOMPARE(Part<QLabel>(dialog, "Count")->text(), QStringLiteral("进度：已完成 %1/%2").arg(files).arg(files + 3));
    QCOMPARE(queue->model()->rowCount(), files + 3);
    // An ended, converted file shows its state with no percentage.
    QCOMPARE(queue->model()->index(0, 1).data().toString(), QStringLiteral("已转换"));
    // The running files are in view.
    const QRect lastRunning = queue->visualRect(queue->model()->index(files + 2, 0));
    QVERIFY(queue->viewport()->rect().contains(lastRunning));
}

// Centred on its owner when it comes and once more when it turns to the queue; it stays
// where it is after that.
void TestLayout::centredOnOwnerThenStays()
{
    // Other platforms may not let a window place itself, so the test only runs on X11.
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("only X11 lets a window place itself");
    Tm_MainForm owner("/nowhere/");
    owner.move(400, 300);  // room on all sides of the queue
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    Tm_WaitingDialog dialog(&owner);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The distance is the Manhattan distance between the two frame centres.
    const auto offCentre = [&] { return (dialog.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(); };
    QVERIFY(offCentre() <= 2);
    dialog.Draw(Muxing(6));
    // This waits until the window system has applied the queue's size and the dialog sits centred
    // again.
    QTRY_VERIFY2(dialog.windowHandle()->geometry().size() == dialog.size() && offCentre() <= 2,
                 qPrintable(QStringLiteral("%1 px off centre").arg(offCentre())));
    const QRect placed = dialog.frameGeometry();
    // Later batches, both larger and smaller, must leave the dialog where it is; the short wait
    // gives the window manager time to move it if it were going to.
    for (int files : {9, 12, 2}) {
        dialog.Draw(Muxing(files));
        QTest::qWait(50);
        QCOMPARE(dialog.frameGeometry(), placed);
    }
}

void TestLayout::barText_data()
{
    QTest::addColumn<QString>("timeLeft");
    QTest::addColumn<QString>("text");  // at 42 %
    QTest::newRow("no time left") << QString() << QStringLiteral("42%");
    QTest::newRow("Chinese") << QStringLiteral("剩余约 12 分钟") << QStringLiteral("42%  剩余约 12 分钟");
    QTest::newRow("English") << QStringLiteral("About 12 minutes left") << QStringLiteral("42%  About 12 minutes left");
}

void TestLayout::barText()
{
    QFETCH(QString, timeLeft);
    QFETCH(QString, text);

    Tm_WaitingDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QProgressBar* bar = Part<QProgressBar>(dialog, "BatchProgressBar");
    // A time left is drawn first, so the rows show that a later empty time left clears it.
    dialog.Draw(Bar(0, QStringLiteral("剩余约 59 分钟")));
    dialog.Draw(Bar(0.42, timeLeft));
    QVERIFY(bar->isTextVisible());
    // The text is the percentage, then two spaces and the time left when there is one.
    QCOMPARE(bar->text(), text);

    // At its widest the text fits where the style puts it.
    dialog.Draw(Bar(1.0, timeLeft));
    // The option is filled as the bar would fill it, so that the style reports the label area the
    // bar actually uses.
    QStyleOptionProgressBar option;
    option.initFrom(bar);
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.progress = bar->value();
    option.text = bar->text();
    option.textVisible = true;
    option.textAlignment = bar->alignment();
    const QRect labelRect = bar->style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, bar);
    // The bar uses the form font, so its metrics are the ones measured.
    QCOMPARE(bar->font(), FormFont());
    const int textWidth = bar->fontMetrics().horizontalAdvance(bar->text());
    QVERIFY2(textWidth <= labelRect.width(), qPrintable(QStringLiteral("%1 px for %2").arg(textWidth).arg(labelRect.width())));
}

void TestLayout::userCloseIgnoredUntilAllowed()
{
    Tm_WaitingDialog dialog(nullptr);
    QSignalSpy cancels(&dialog, &Tm_WaitingDialog::CancelRequested);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Neither Escape nor Alt+F4 closes the dialog while closing is refused.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
    // Enter is no click on Cancel.
    QTest::keyClick(&dialog, Qt::Key_Return);
    // close() returns false, since the close is refused.
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());
    // None of these keys asks the batch to cancel.
    QCOMPARE(cancels.count(), 0);

    // Once closing is allowed, Escape closes the dialog.
    dialog.CloseAllowed = 1;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());

    // The worker's close needs no permission.
    Tm_WaitingDialog second(nullptr);
    second.show();
    // done() closes the dialog even though CloseAllowed is still 0.
    second.done(QDialog::Rejected);
    QVERIFY(!second.isVisible());
}

void TestLayout::cancelOnceThenDisabled()
{
    Tm_WaitingDialog dialog(nullptr);
    QSignalSpy cancels(&dialog, &Tm_WaitingDialog::CancelRequested);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(Part<QPushButton>(dialog, "CancelButton"), Qt::LeftButton);
    QTest::mouseClick(Part<QPushButton>(dialog, "CancelButton"), Qt::LeftButton);
    // The first click disables the button, so the second does nothing and only one cancel is
    // signalled.
    QCOMPARE(cancels.count(), 1);
    QVERIFY(!Part<QPushButton>(dialog, "CancelButton")->isEnabled());
    // Cancel asks the batch to stop; the window still waits for the worker's close.
    QVERIFY(dialog.isVisible());
}

void TestLayout::progressBarNeverGoesBack()
{
    Tm_WaitingDialog dialog(nullptr);
    QSignalSpy moves(&dialog, &Tm_WaitingDialog::ProgressChanged);
    // The bar moves only forward: it moves at 0.25, at the first 0.5 and at 1.0, which gives three
    // signals. 0.1 and 0.9 would go back, and the second 0.5 is no move.
    for (double fraction : {0.25, 0.1, 0.5, 0.5, 1.0, 0.9})
        dialog.Draw(Bar(fraction));
    // The dialog need not be shown for Draw to set the bar, which ends at its maximum.
    QCOMPARE(Part<QProgressBar>(dialog, "BatchProgressBar")->value(), Part<QProgressBar>(dialog, "BatchProgressBar")->maximum());
    QCOMPARE(moves.count(), 3);
    // The last signal carries the fraction of 1.0.
    QCOMPARE(moves.last().at(0).toDouble(), 1.0);
}

void TestLayout::reportBoxes_data()
{
    QTest::addColumn<TReportKind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    // The icon is stored as an int so that it fits a plain int column.
    QTest::newRow("information") << TReportKind::Information << "Information" << int(QMessageBox::Information);
    QTest::newRow("error") << TReportKind::Error << "Error" << int(QMessageBox::Critical);
}

void TestLayout::reportBoxes()
{
    QFETCH(TReportKind, kind);
    QFETCH(QString, title);
    QFETCH(int, icon);

    TBoxCatcher catcher;
    // Wider than any screen unless wrapped.
    const QString text = QStringLiteral("转换中发生错误...........................\r") +
                         ErrorEntry(QStringLiteral("/v/") + QString(300, 'a') + QStringLiteral(" b.pmp"),
                                    QStringLiteral("合成MP4失败..."));
    // The report is caught instead of being shown for a user.
    ShowReport(kind, text);
    QCOMPARE(catcher.Boxes.size(), 1);
    const TCaughtBox& box = catcher.Boxes[0];
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(int(box.icon), icon);
    // The box offers the OK button only.
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.wordWrap);
    // Word wrap keeps the box's frame narrower than the screen.
    QVERIFY(box.frame.width() < QGuiApplication::primaryScreen()->availableGeometry().width());
    // Qt centres the framed box allowing for a title bar and borders of up to 40 and 10 px.
    const QPoint offCentre = box.frame.center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    // The limits are those title-bar and border allowances plus 2 px, giving 12 across and 42
    // down.
    QVERIFY2(std::abs(offCentre.x()) <= 12 && std::abs(offCentre.y()) <= 42, "box not centred on the screen");
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
