#pragma once

#include "services/ui/DMStyleRepository.h"

#include "platform/core/DataModule.h"
#include "platform/core/StringList.h"
#include "platform/core/Variant.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TPropSaveFile;
class TUIsetting;

// The state of a window, written and read by its name ("wsNormal", ...).
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
QString WindowStateName(TWindowState AState);

// The launcher's common GUI data module: keeps the main form's placement (window state,
// bounds, monitor) per desktop size, and typed per-form variables, in the per-user layout
// settings (TUIsetting) under the report name FormName (the module's class name when empty).
//
// Sections of the settings file, with P the settings' section prefix (the report name), K the
// name of the program part ppKestrane, W x H the size of the desktop that spans all screens:
//   "P_K_WxH"        WindowState, BoundsTop, BoundsLeft, BoundsWidth, BoundsHeight, MonitorNum
//   "P_K_Variables"  the variables, each "<name>=<variant type code>:<value as text>"
// The main form is TTForm::MainForm(): its bounds are its geometry(), its restored rectangle
// normalGeometry(), its monitor the index of its screen in QGuiApplication::screens().
// Main thread only.
class TCommonGUIModule : public TDataModule
{
    ORVANTA_CLASS(TCommonGUIModule)
public:
    explicit TCommonGUIModule(TComponent *AOwner = nullptr);
    ~TCommonGUIModule() override;

    // The stored placement: all zero and wsMaximized until read.
    QRect Bounds() const { return FBounds; }
    void SetBounds(const QRect &AValue) { FBounds = AValue; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState AValue) { FWindowState = AValue; }
    int32_t MonitorNum() const { return FMonitorNum; }
    void SetMonitorNum(int32_t AValue) { FMonitorNum = AValue; }
    QString FormName() const { return FFormName; }
    void SetFormName(const QString &AValue) { FFormName = AValue; }
    // True after a SetVariable changed a value, until the writer wrote the variables.
    bool VariableModified() const { return FVariableModified; }
    // 0 nothing changed, 1 variables changed, -1 variables changed and the placement is to be
    // saved as well; never reset by saving.
    int ModifiedState() const { return FModifiedState; }
    // The variables as name=value lines; null until read.
    const TStringList *Variables() const { return FVariables.get(); }
    // The layout settings; null until read.
    TUIsetting *UISetting() const { return FUISetting; }

    // Bounds all zero, WindowState wsMaximized.
    void ClearBounds();
    // Once: the variable list, and the layout settings of the form name (loading the user's
    // settings and forced saving) whose read event runs the reader.
    void ReadUpdateUi();
    // With ASaveWindowState a modified state of 1 becomes -1; then the layout settings save
    // (the writer runs), when they exist.
    void SaveUi(bool ASaveWindowState);
    // Whether the main form's bounds or window state differ from Bounds and WindowState.
    bool HasMainFormPlacementChanged() const;

    // The stored value (ReadUpdateUi first while nothing was read): "<code>:<text>" with a
    // ":" at position 2 or later gives the code (256 when it is no number), anything else is
    // text (code 256). Empty text: Unassigned; code 11: whether the text is "True" (any
    // case); codes 2, 3 and 16 to 21: the integer of the text (0 when it is none); codes 4 to
    // 6: the number in the user's format settings; any other code: the text.
    Variant GetVariable(const QString &AName);
    // Nothing when AValue equals GetVariable(AName); else stores "<VarType>:<VarToStr>" and
    // the modified state becomes 1.
    void SetVariable(const QString &AName, const Variant &AValue);

    // The reader and the writer of the layout settings' events.
    void ReadProperties(TPropSaveFile &AFile, const QString &ASectionPrefix);
    void SaveProperties(TPropSaveFile &AFile, const QString &ASectionPrefix);
    // The section names for a prefix.
    static QString PlacementSection(const QString &APrefix);
    static QString VariablesSection(const QString &APrefix);

    // The size of the desktop that spans all screens (the primary screen's virtual size). One
    // function, which a test may replace (null restores it).
    static QSize DesktopSize();
    static void SetDesktopSizeReader(std::function<QSize()> AReader);

    // Address-type pictures and five 32 x 32 dialog pictures, drawn in code.
    TImageList ilAddressType{QStringLiteral("ilAddressType"), QSize(16, 16)};
    TImageList cxilDialog{QStringLiteral("cxilDialog"), QSize(32, 32)};

private:
    QRect FBounds;
    TWindowState FWindowState = TWindowState::wsMaximized;
    int32_t FMonitorNum = 0;
    QString FFormName;
    bool FVariableModified = false;
    int FModifiedState = 0;
    std::unique_ptr<TStringList> FVariables;
    TUIsetting *FUISetting = nullptr;
};
