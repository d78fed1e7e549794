// The windows as laid out: sizes, positions, captions, items, defaults, tab order, flags,
// the picture's hint and focus frame.

#include "Parts.h"
#include "BoxCatcher.h"
#include "FormFont.h"
#include "ImageButton.h"
#include "MainForm.h"
#include "RadioGroup.h"
#include "ReportBox.h"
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
#include <QtTest>

Q_DECLARE_METATYPE(TReportKind)

namespace {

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
    {"Process", {16, 50, 281, 17}},  // the first file line; the others follow 17 px apart
    {"BatchProgressBar", {16, 82, 281, 17}},
    {"CancelButton", {116, 112, 80, 25}},
};

QRect Place(const QString& name)
{
    for (const TPlace& place : PLACES) {
        if (name == QLatin1String(place.Name))
            return place.Geometry;
    }
    qFatal("no place for %s", qPrintable(name));
}

// The place of name, moved down to top.
QRect PlaceAt(const char* name, int top)
{
    QRect place = Place(QLatin1String(name));
    place.moveTop(top);
    return place;
}

// A batch whose files (names in /v/) all run at stage, with the bar at fraction.
tovrane::TBatchSnapshot Running(const QStringList& names, tovrane::TStage stage = tovrane::TStage::Mux,
                                double fraction = 0, const QString& timeLeft = {})
{
    tovrane::TBatchSnapshot snapshot;
    for (const QString& name : names) {
        tovrane::TBatchFile file;
        file.Id = snapshot.Files.size();
        file.Path = "/v/" + name.toStdString();
        file.State.Phase = tovrane::TFileState::TPhase::Running;
        file.State.Stage = stage;
        snapshot.Files.push_back(file);
    }
    snapshot.AllEnded = names.isEmpty();
    snapshot.Fraction = fraction;
    snapshot.TimeLeft = timeLeft.toStdString();
    return snapshot;
}

// f1.pmp, f2.pmp, ... running in their mux: the lines of RunningFiles(count).
tovrane::TBatchSnapshot Muxing(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QStringLiteral("f%1.pmp").arg(i));
    return Running(names);
}

// The bar alone.
tovrane::TBatchSnapshot Bar(double fraction, const QString& timeLeft = {})
{
    return Running({}, tovrane::TStage::Mux, fraction, timeLeft);
}

}  // namespace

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
    void accessibleNames();
    void fileLines_data();
    void fileLines();
    void centredOnOwnerAsItGrows();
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
    QCOMPARE(form.size(), QSize(192, 407));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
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
    QVERIFY((form.frameGeometry().center() - screenCentre).manhattanLength() <= 2);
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
    TRadioGroup* group = name == "VideoRateRadio" ? Part<TRadioGroup>(form, "VideoRateRadio") : Part<TRadioGroup>(form, "AudioBitrateRadio");
    QCOMPARE(group->geometry(), Place(name));
    QCOMPARE(group->title(), caption);
    QCOMPARE(group->ItemIndex(), 0);
    QCOMPARE(SelectedText(*group), items[0]);
    int previousTop = -1;
    for (int i = 0; i < items.size(); ++i) {
        QRadioButton* item = group->Item(i);
        QVERIFY(item);
        QCOMPARE(item->text(), items[i]);
        QVERIFY(item->y() > previousTop);  // one below the other
        previousTop = item->y();
        QVERIFY(group->contentsRect().contains(item->geometry()));
    }
    QVERIFY(!group->Item(items.size()));

    QTest::mouseClick(group->Item(2), Qt::LeftButton, {}, QPoint(6, group->Item(2)->height() / 2));
    QCOMPARE(group->ItemIndex(), 2);
    QCOMPARE(SelectedText(*group), items[2]);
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
    QTRY_VERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget(), Part<TImageButton>(form, "Image1"));

    for (QRadioButton* item : {Part<TRadioGroup>(form, "AudioBitrateRadio")->Item(bitrateItem), Part<TRadioGroup>(form, "VideoRateRadio")->Item(rateItem)})
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    Part<TImageButton>(form, "Image1")->setFocus(Qt::OtherFocusReason);
    // Round the window and back to the picture.
    const QList<QWidget*> stops{Part<TRadioGroup>(form, "AudioBitrateRadio")->Item(bitrateItem), Part<TRadioGroup>(form, "VideoRateRadio")->Item(rateItem),
                                Part<TImageButton>(form, "Image1")};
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
    for (int stop = 0; stop < 3; ++stop)
        QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Part<TImageButton>(form, "Image1"));
    const QImage focused = Part<TImageButton>(form, "Image1")->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
    const QImage unfocused = Part<TImageButton>(form, "Image1")->grab().toImage().convertToFormat(QImage::Format_RGB32);

    QCOMPARE(unfocused, Part<TImageButton>(form, "Image1")->pixmap().toImage().convertToFormat(QImage::Format_RGB32));
    const QRect edge = focused.rect();
    for (int x = edge.left(); x <= edge.right(); ++x)
        for (int y : {edge.top(), edge.bottom()})
            QVERIFY2(focused.pixel(x, y) != unfocused.pixel(x, y), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    for (int y = edge.top(); y <= edge.bottom(); ++y)
        for (int x : {edge.left(), edge.right()})
            QVERIFY2(focused.pixel(x, y) != unfocused.pixel(x, y), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    const QRect inside = edge.adjusted(4, 4, -4, -4);
    QCOMPARE(focused.copy(inside), unfocused.copy(inside));
}

void TestLayout::formFontHasChineseGlyphs()
{
    const QFont font = FormFont();
    QCOMPARE(font.pointSize(), 8);
    const QRawFont chinese = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
    QVERIFY2(chinese.isValid(), "no font with Chinese glyphs is installed");
    for (QChar c : QStringLiteral("进度处理视频帧率压缩码恭喜你成功转换了个文件自动取消未不保留"))
        QVERIFY2(chinese.supportsCharacter(c), qPrintable(QString(c)));
}

void TestLayout::progressWindow()
{
    Tm_MainForm owner("/nowhere/");
    owner.move(100, 100);
    owner.show();
    Tm_WaitingDialog dialog(&owner);
    // A real title for task switchers and screen readers, though no title bar shows it.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("正在转换 - Tovrane"));
    QCOMPARE(dialog.size(), QSize(312, 150));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QCOMPARE(dialog.CloseAllowed, uint8_t(0));

    QCOMPARE(Part<QFrame>(dialog, "Panel1")->geometry(), dialog.rect());
    QCOMPARE(Part<QFrame>(dialog, "Panel1")->frameShape(), QFrame::Box);
    QCOMPARE(Part<QFrame>(dialog, "Panel1")->frameShadow(), QFrame::Raised);
    QCOMPARE(Part<QFrame>(dialog, "Panel1")->lineWidth(), 1);
    QCOMPARE(Part<QFrame>(dialog, "Panel1")->midLineWidth(), 0);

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
    QVERIFY((dialog.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 2);
}

void TestLayout::progressLabelsCutLongTexts()
{
    Tm_WaitingDialog dialog(nullptr);
    dialog.show();
    const QString name = QString(200, QChar(0x957F)) + QStringLiteral(".pmp");
    const QString longText = QStringLiteral("进度：") + name + QStringLiteral(" (1/1)");
    // Markup is shown as it is.
    const QString longName = QStringLiteral("<b>") + name;
    const QString longLine = longName + QStringLiteral(" (6/6) 压缩音频数据");
    const auto fitting = [](QLabel* label) {
        QCOMPARE(label->size(), QSize(281, 17));
        QCOMPARE(label->minimumSize(), label->maximumSize());
        QVERIFY(!label->wordWrap());
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    };
    dialog.Draw(Running({name}));
    QCoreApplication::processEvents();
    fitting(Part<QLabel>(dialog, "Count"));
    fitting(Part<QLabel>(dialog, "Process"));
    // The name loses its middle; the count and the step stay, and the whole text is the hint.
    const QString count = Part<QLabel>(dialog, "Count")->text();
    QVERIFY2(count.startsWith(QStringLiteral("进度：长")) && count.endsWith(QStringLiteral("长.pmp (1/1)")) &&
                 count.contains(QStringLiteral("…")),
             qPrintable(count));
    QCOMPARE(Part<QLabel>(dialog, "Count")->toolTip(), longText);
    QCOMPARE(Part<QLabel>(dialog, "Count")->accessibleName(), longText);

    const int lines = Tm_WaitingDialog::MAX_FILE_LINES;
    dialog.Draw(Running(QStringList(lines, longName), tovrane::TStage::Encode));
    QCoreApplication::processEvents();
    for (QLabel* label : FileLines(dialog).mid(0, lines))
        fitting(label);
    const QString line = FileLines(dialog).at(lines - 1)->text();
    QVERIFY2(line.startsWith(QStringLiteral("<b>长")) && line.endsWith(QStringLiteral(".pmp (6/6) 压缩音频数据")) &&
                 line.contains(QStringLiteral("…")),
             qPrintable(line));
    QCOMPARE(FileLines(dialog).at(lines - 1)->toolTip(), longLine);

    // A text that fits is shown whole, without a hint.
    dialog.Draw(Running({QStringLiteral("a.pmp")}));
    QCOMPARE(Part<QLabel>(dialog, "Count")->text(), QStringLiteral("进度：a.pmp (1/1)"));
    QCOMPARE(Part<QLabel>(dialog, "Count")->toolTip(), QString());
    QCOMPARE(Part<QLabel>(dialog, "Process")->text(), QStringLiteral("处理：合成MP4"));
}

void TestLayout::longNamesElidedInTheMiddle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");  // the end that stays whole
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAC");         // a character of two UTF-16 units
    const QString accented = QString::fromUtf8("e\xCC\x81");              // e and a combining acute accent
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
    QTest::newRow("no count") << QStringLiteral("处理：") + QString(120, QChar(0x957F)) << QString();
}

void TestLayout::longNamesElidedInTheMiddle()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    const QFontMetrics metrics(FormFont());
    const int width = 281;
    const QString shown = Tm_WaitingDialog::ElidedLine(text, metrics, width);
    QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
    QVERIFY2(shown.endsWith(kept), qPrintable(shown));
    QCOMPARE(shown.count(QStringLiteral("…")), 1);
    QVERIFY(shown.startsWith(text.left(3)));
    // Whole characters on both sides of the "…": no half of a pair, no mark without its letter.
    const qsizetype cut = shown.indexOf(QStringLiteral("…"));
    QVERIFY(cut > 0);
    QVERIFY(!shown.at(cut - 1).isHighSurrogate());
    QVERIFY(cut + 1 < shown.size());
    QVERIFY(!shown.at(cut + 1).isLowSurrogate());
    QVERIFY(!shown.at(cut + 1).isMark());
    // The two sides are the start and the end of the text.
    QVERIFY(text.startsWith(shown.left(cut)));
    QVERIFY(text.endsWith(shown.mid(cut + 1)));
    // A text that fits stays as it is.
    QCOMPARE(Tm_WaitingDialog::ElidedLine(kept, metrics, width), kept);
}

// Screen readers name every control of both windows.
void TestLayout::accessibleNames()
{
    Tm_MainForm form("/nowhere/");
    Tm_WaitingDialog dialog(&form);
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

namespace {

QStringList RunningFiles(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("f%1.pmp (%1/%2) 合成MP4").arg(i).arg(count));
    return lines;
}

}  // namespace

void TestLayout::fileLines_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("moreLine");  // below the file lines, if any
    QTest::addColumn<int>("barTop");
    QTest::addColumn<int>("buttonTop");
    QTest::addColumn<int>("height");
    QTest::newRow("1 file: as with a single conversion") << 1 << QString() << 82 << 112 << 150;
    QTest::newRow("2 files") << 2 << QString() << 99 << 129 << 167;
    QTest::newRow("6 files: all shown") << 6 << QString() << 167 << 197 << 235;
    QTest::newRow("7 files") << 7 << QStringLiteral("…另有 1 个") << 184 << 214 << 252;
    QTest::newRow("9 files") << 9 << QStringLiteral("…另有 3 个") << 184 << 214 << 252;
}

void TestLayout::fileLines()
{
    QFETCH(int, files);
    QFETCH(QString, moreLine);
    QFETCH(int, barTop);
    QFETCH(int, buttonTop);
    QFETCH(int, height);

    // One file shows as a single conversion does.
    QStringList expected = files == 1 ? QStringList{QStringLiteral("处理：合成MP4")}
                                      : RunningFiles(files).mid(0, Tm_WaitingDialog::MAX_FILE_LINES);
    if (!moreLine.isEmpty())
        expected.append(moreLine);
    const QString count = files == 1 ? QStringLiteral("进度：f1.pmp (1/1)") : QStringLiteral("进度：已完成 0/%1").arg(files);
    Tm_WaitingDialog dialog(nullptr);
    const auto check = [&] {
        QCOMPARE(Part<QLabel>(dialog, "Count")->text(), count);
        QCOMPARE(FileLines(dialog).first(), Part<QLabel>(dialog, "Process"));
        for (int i = 0; i < FileLines(dialog).size(); ++i) {
            QLabel* line = FileLines(dialog)[i];
            QCOMPARE(line->parentWidget(), Part<QFrame>(dialog, "Panel1"));
            QCOMPARE(line->isVisibleTo(&dialog), i < expected.size());
            if (i < expected.size()) {
                QCOMPARE(line->text(), expected[i]);
                QCOMPARE(line->geometry(), Place("Process").translated(0, 17 * i));
            }
        }
        QCOMPARE(Part<QProgressBar>(dialog, "BatchProgressBar")->geometry(), PlaceAt("BatchProgressBar", barTop));
        QCOMPARE(Part<QPushButton>(dialog, "CancelButton")->geometry(), PlaceAt("CancelButton", buttonTop));
        QCOMPARE(dialog.size(), QSize(312, height));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(Part<QFrame>(dialog, "Panel1")->geometry(), dialog.rect());
    };

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.Draw(Muxing(files));
    check();
    if (QTest::currentTestFailed())
        return;
    // Back from the most lines.
    dialog.Draw(Muxing(12));
    dialog.Draw(Muxing(files));
    check();
}

void TestLayout::centredOnOwnerAsItGrows()
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("only X11 lets a window place itself");
    Tm_MainForm owner("/nowhere/");
    owner.move(100, 100);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    Tm_WaitingDialog dialog(&owner);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto offCentre = [&] { return (dialog.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(); };
    for (int files : {6, 9, 2}) {
        dialog.Draw(Muxing(files));
        QTRY_VERIFY2(dialog.windowHandle()->geometry().size() == dialog.size() && offCentre() <= 2,
                     qPrintable(QStringLiteral("%1 files: %2 px off centre").arg(files).arg(offCentre())));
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
    dialog.Draw(Bar(0, QStringLiteral("剩余约 59 分钟")));
    dialog.Draw(Bar(0.42, timeLeft));
    QVERIFY(bar->isTextVisible());
    QCOMPARE(bar->text(), text);

    // At its widest the text fits where the style puts it.
    dialog.Draw(Bar(1.0, timeLeft));
    QStyleOptionProgressBar option;
    option.initFrom(bar);
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.progress = bar->value();
    option.text = bar->text();
    option.textVisible = true;
    option.textAlignment = bar->alignment();
    const QRect labelRect = bar->style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, bar);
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
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
    // Enter is no click on Cancel.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());
    QCOMPARE(cancels.count(), 0);

    dialog.CloseAllowed = 1;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());

    // The worker's close needs no permission.
    Tm_WaitingDialog second(nullptr);
    second.show();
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
    QCOMPARE(cancels.count(), 1);
    QVERIFY(!Part<QPushButton>(dialog, "CancelButton")->isEnabled());
    // Cancel asks the batch to stop; the window still waits for the worker's close.
    QVERIFY(dialog.isVisible());
}

void TestLayout::progressBarNeverGoesBack()
{
    Tm_WaitingDialog dialog(nullptr);
    QSignalSpy moves(&dialog, &Tm_WaitingDialog::ProgressChanged);
    for (double fraction : {0.25, 0.1, 0.5, 0.5, 1.0, 0.9})
        dialog.Draw(Bar(fraction));
    QCOMPARE(Part<QProgressBar>(dialog, "BatchProgressBar")->value(), Part<QProgressBar>(dialog, "BatchProgressBar")->maximum());
    QCOMPARE(moves.count(), 3);
    QCOMPARE(moves.last().at(0).toDouble(), 1.0);
}

void TestLayout::reportBoxes_data()
{
    QTest::addColumn<TReportKind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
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
    ShowReport(kind, text);
    QCOMPARE(catcher.Boxes.size(), 1);
    const TCaughtBox& box = catcher.Boxes[0];
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.wordWrap);
    QVERIFY(box.frame.width() < QGuiApplication::primaryScreen()->availableGeometry().width());
    // Qt centres the framed box allowing for a title bar and borders of up to 40 and 10 px.
    const QPoint offCentre = box.frame.center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2(std::abs(offCentre.x()) <= 12 && std::abs(offCentre.y()) <= 42, "box not centred on the screen");
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
