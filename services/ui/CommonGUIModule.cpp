/*
 * Keeps the main form's placement and a set of named, typed variables in the user's settings, and
 * draws the pictures of two image lists. ReadUpdateUi creates the settings object and hooks
 * ReadProperties and SaveProperties to it; SaveUi starts a save. FModifiedState decides what
 * SaveProperties writes: 0 the placement, 1 the variables, -1 both. Variables are held as text
 * with a type code in front, which GetVariable takes apart and SetVariable puts together.
 */
#include "services/ui/CommonGUIModule.h"

#include "services/ui/UISetting.h"

#include "framework/SystemKL.h"
#include "framework/ui/FormCL.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

std::function<QSize()> &DesktopSizeReader()
{
    static std::function<QSize()> reader;
    return reader;
}

const QString WindowStateKey = QStringLiteral("WindowState");
const QString TopKey = QStringLiteral("BoundsTop");
const QString LeftKey = QStringLiteral("BoundsLeft");
const QString WidthKey = QStringLiteral("BoundsWidth");
const QString HeightKey = QStringLiteral("BoundsHeight");
const QString MonitorKey = QStringLiteral("MonitorNum");

TWindowState StateOf(const QWidget *AForm)
{
    // Minimized is tested first because a Qt window can carry the minimized and maximized flags
    // together; such a window counts as minimized.
    if (AForm->isMinimized())
        return TWindowState::wsMinimized;
    if (AForm->isMaximized())
        return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

int MonitorOf(const QWidget *AForm)
{
    const QScreen *screen = AForm->screen();
    // The screen list holds non-const pointers, hence the cast. A screen that is not found gives
    // -1, which becomes monitor 0.
    const int index = int(QGuiApplication::screens().indexOf(const_cast<QScreen *>(screen)));
    return std::max(index, 0);
}

// A picture of ASize: a rounded square in AColor with a white sign.
QPixmap DrawnPicture(QSize ASize, const QColor &AColor, const QString &ASign)
{
    QPixmap picture(ASize);
    // A new pixmap has undefined content, so the corners outside the rounded square must be
    // cleared first.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AColor);
    painter.drawRoundedRect(QRectF(QPointF(1, 1), QSizeF(ASize.width() - 2, ASize.height() - 2)), 4, 4);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(ASize.height() * 2 / 3);
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), ASize), Qt::AlignCenter, ASign);
    return picture;
}

} // namespace

QString WindowStateName(TWindowState AState)
{
    switch (AState) {
    case TWindowState::wsNormal:
        return QStringLiteral("wsNormal");
    case TWindowState::wsMinimized:
        return QStringLiteral("wsMinimized");
    case TWindowState::wsMaximized:
        break;
    }
    return QStringLiteral("wsMaximized");
}

TCommonGUIModule::TCommonGUIModule(TComponent *AOwner) : TDataModule(AOwner)
{
    ClearBounds();
    // The address types: private, business, invoice, postal.
    const std::pair<const char *, QColor> addressTypes[] = {
        {"Private", QColor(0x2E, 0x7D, 0x32)}, {"Business", QColor(0x15, 0x65, 0xC0)},
        {"Invoice", QColor(0xEF, 0x6C, 0x00)}, {"Postal", QColor(0x6A, 0x1B, 0x9A)}};
    // The sign is the first letter of the name, so "Private" is drawn as a P.
    for (const auto &[name, color] : addressTypes)
        ilAddressType.Add(QString::fromLatin1(name),
                          DrawnPicture(ilAddressType.Size(), color, QString(QChar::fromLatin1(name[0]))));
    const std::tuple<const char *, QColor, const char *> dialogs[] = {
        {"Information", QColor(0x15, 0x65, 0xC0), "i"}, {"Warning", QColor(0xF9, 0xA8, 0x25), "!"},
        {"Error", QColor(0xC6, 0x28, 0x28), "x"},       {"Confirmation", QColor(0x2E, 0x7D, 0x32), "?"},
        {"Custom", QColor(0x54, 0x6E, 0x7A), "*"}};
    for (const auto &[name, color, sign] : dialogs)
        cxilDialog.Add(QString::fromLatin1(name), DrawnPicture(cxilDialog.Size(), color, QString::fromLatin1(sign)));
}

TCommonGUIModule::~TCommonGUIModule() = default;

void TCommonGUIModule::ClearBounds()
{
    FBounds = QRect(0, 0, 0, 0);
    FWindowState = TWindowState::wsMaximized;
}

QSize TCommonGUIModule::DesktopSize()
{
    // An installed reader replaces the screen query; setting an empty function brings the query
    // back.
    if (const auto &reader = DesktopSizeReader())
        return reader();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize();
}

void TCommonGUIModule::SetDesktopSizeReader(std::function<QSize()> AReader)
{
    DesktopSizeReader() = std::move(AReader);
}

QString TCommonGUIModule::PlacementSection(const QString &APrefix)
{
    // The desktop size is part of the section name, so each size keeps its own placement: at 1920
    // by 1080 the name ends in _1920x1080. Without a reader and a screen the size is invalid and
    // the name ends in _-1x-1.
    const QSize desktop = DesktopSize();
    return Format(QStringLiteral("%s_%s_%dx%d"),
                  {APrefix, ProgramPartName(TProgramPart::ppKestrane), desktop.width(), desktop.height()});
}

QString TCommonGUIModule::VariablesSection(const QString &APrefix)
{
    return Format(QStringLiteral("%s_%s_Variables"), {APrefix, ProgramPartName(TProgramPart::ppKestrane)});
}

void TCommonGUIModule::ReadUpdateUi()
{
    // Created before the early return below, because GetVariable relies on the list existing after
    // this call.
    if (!FVariables)
        FVariables = std::make_unique<TStringList>();
    if (FUISetting)
        return;
    const QString name = FFormName.isEmpty() ? ClassName() : FFormName;
    FUISetting = TUISettingBase::Create<TUIsetting>(this, name, true, true);
    // Both handlers are set before LoadUserSetting, so a load finds them in place. They capture
    // this module and must not be called after its destruction.
    FUISetting->OnSaveProperties = [this](TPropSaveFile &AFile, const QString &APrefix) {
        SaveProperties(AFile, APrefix);
    };
    FUISetting->OnReadProperties = [this](TPropSaveFile &AFile, const QString &APrefix) {
        ReadProperties(AFile, APrefix);
    };
    FUISetting->LoadUserSetting();
}

void TCommonGUIModule::SaveUi(bool ASaveWindowState)
{
    // Adds the placement to a pending save of variables. State 0 needs no change, as it already
    // writes the placement.
    if (ASaveWindowState && FModifiedState == 1)
        FModifiedState = -1;
    if (FUISetting)
        FUISetting->SaveUserSetting();
}

bool TCommonGUIModule::HasMainFormPlacementChanged() const
{
    const QWidget *main = TTForm::MainForm();
    if (!main)
        return false;
    return main->geometry() != FBounds || StateOf(main) != FWindowState;
}

void TCommonGUIModule::ReadProperties(TPropSaveFile &AFile, const QString &ASectionPrefix)
{
    const TMemIniFile &ini = AFile.IniFile();
    const QString placement = PlacementSection(ASectionPrefix);
    // Without a section for the current desktop size, the bounds, state and monitor keep their
    // present values.
    if (ini.SectionExists(placement)) {
        const QWidget *main = TTForm::MainForm();
        const QRect current = main ? main->geometry() : QRect(0, 0, 0, 0);
        const QString state = ini.ReadString(placement, WindowStateKey, WindowStateName(TWindowState::wsMaximized));
        // A missing key has already become wsMaximized; a text that matches no name leaves
        // FWindowState as it was.
        for (TWindowState candidate : {TWindowState::wsNormal, TWindowState::wsMinimized, TWindowState::wsMaximized})
            if (state.compare(WindowStateName(candidate), Qt::CaseInsensitive) == 0)
                FWindowState = candidate;
        const int top = ini.ReadInteger(placement, TopKey, current.top());
        const int left = ini.ReadInteger(placement, LeftKey, current.left());
        const int width = ini.ReadInteger(placement, WidthKey, current.width());
        const int height = ini.ReadInteger(placement, HeightKey, current.height());
        FBounds = QRect(left, top, width, height);
        FMonitorNum = ini.ReadInteger(placement, MonitorKey, main ? MonitorOf(main) : 0);
    }
    const QString variables = VariablesSection(ASectionPrefix);
    if (ini.SectionExists(variables)) {
        if (!FVariables)
            FVariables = std::make_unique<TStringList>();
        ini.ReadSectionValues(variables, *FVariables);
    }
}

void TCommonGUIModule::SaveProperties(TPropSaveFile &AFile, const QString &ASectionPrefix)
{
    TMemIniFile &ini = AFile.IniFile();
    const QWidget *main = TTForm::MainForm();
    if ((FModifiedState == 0 || FModifiedState == -1) && main) {
        TWindowState state = StateOf(main);
        // A minimized form is stored as maximized, so the minimized state is not brought back
        // later. This must happen before the bounds are chosen, since any state but normal stores
        // the restored geometry instead of the current one.
        if (state == TWindowState::wsMinimized)
            state = TWindowState::wsMaximized;
        const QString placement = PlacementSection(ASectionPrefix);
        ini.WriteString(placement, WindowStateKey, WindowStateName(state));
        const QRect bounds = state == TWindowState::wsNormal ? main->geometry() : main->normalGeometry();
        ini.WriteInteger(placement, TopKey, bounds.top());
        ini.WriteInteger(placement, LeftKey, bounds.left());
        ini.WriteInteger(placement, WidthKey, bounds.width());
        ini.WriteInteger(placement, HeightKey, bounds.height());
        ini.WriteInteger(placement, MonitorKey, MonitorOf(main));
    }
    if (FModifiedState != 0 && FVariables) {
        const QString variables = VariablesSection(ASectionPrefix);
        // Erased first so that names no longer in the list do not survive in the file.
        ini.EraseSection(variables);
        for (int i = 0; i < FVariables->Count(); ++i)
            ini.WriteString(variables, FVariables->Names(i), FVariables->ValueFromIndex(i));
        FVariableModified = false;
    }
}

Variant TCommonGUIModule::GetVariable(const QString &AName)
{
    if (!FVariables)
        ReadUpdateUi();
    const QString stored = FVariables->Values(AName);
    const int colon = Pos(QStringLiteral(":"), stored);
    int code = 256;
    QString text = stored;
    // Positions count from 1, so a colon at 2 or later leaves room for a code. "3:42" has its
    // colon at 2 and gives code 3 and text "42"; ":x" stays whole as text. Only the first colon
    // splits, so the value may contain more.
    if (colon >= 2) {
        code = StrToIntDef(Copy(stored, 1, colon - 1), 256);
        text = Copy(stored, colon + 1, stored.size());
    }
    // An unknown name and a stored empty text both come back as an empty Variant.
    if (text.isEmpty())
        return Variant();
    switch (code) {
    case varBoolean:
        return Variant(text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0);
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64: {
        int64_t number = 0;
        if (!TryStrToInt64(text, number))
            return Variant(0);
        // The result's type follows the size of the number, not the stored code: 2147483647 comes
        // back as 32 bits, 2147483648 as 64.
        if (number >= INT32_MIN && number <= INT32_MAX)
            return Variant(int32_t(number));
        return Variant(number);
    }
    case varSingle:
    case varDouble:
    case varCurrency:
        return Variant(StrToFloat(text));
    default:
        return Variant(text);
    }
}

void TCommonGUIModule::SetVariable(const QString &AName, const Variant &AValue)
{
    // An equal value leaves the modified marks alone. The call to GetVariable also makes sure that
    // FVariables exists before it is used below.
    if (AValue == GetVariable(AName))
        return;
    FVariables->SetValues(AName, Format(QStringLiteral("%d:%s"), {int(VarType(AValue)), VarToStr(AValue)}));
    // Replaces a -1 left by an earlier SaveUi, so the placement is written again only after SaveUi
    // is asked for the window state.
    FModifiedState = 1;
    FVariableModified = true;
}
