/*
 * Builds the tile menu beside its login frame and turns clicks and keys into item events for the
 * menu's subscribers. The constructor makes the frame, the tiles and the table from item code to
 * tile; Initialize then subscribes to the application, whose events switch the service group, the
 * clock tile and the contact pictures. Tile clicks and the keys that eventFilter passes to
 * FormKeyDown reach the subscribers through SendItem. The contact tile is refreshed on show and by
 * a timer. Finalize cuts these links in a fixed order and has to run before the object goes; the
 * destructor calls it if it has not run.
 */
#include "Kestrane/Units/ui/qzKestraneMenu.h"
#include "Kestrane/Units/ui/qzKestraneLogin.h"

#include "Kestrane/ModuleCom/ModuleComCL.h"
#include "mail/MailCL.h"
#include "services/LoginSMX.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cstdio>

namespace {

// Windows virtual-key codes. KeyNumber translates Qt's keys into them, so that the comparisons in
// FormKeyDown and the subscribers work with one set of numbers.
constexpr uint16_t VK_DELETE = 46;
constexpr uint16_t VK_F4 = 115;
constexpr uint16_t VK_F9 = 120;
constexpr uint16_t VK_F10 = 121;
constexpr uint16_t VK_F11 = 122;

// The key number of a Qt key (the numbers the menu's subscribers know); 0 for keys without one.
uint16_t KeyNumber(int AKey)
{
    // Both ranges run without gaps, so the distance from F1 carries over: F4 is three after F1 and
    // gives 115, the value of VK_F4.
    if (AKey >= Qt::Key_F1 && AKey <= Qt::Key_F24)
        return uint16_t(VK_F1 + (AKey - Qt::Key_F1));
    // Qt numbers these keys by their ASCII codes, which are also their virtual-key codes: A is 65
    // in both.
    if ((AKey >= Qt::Key_A && AKey <= Qt::Key_Z) || (AKey >= Qt::Key_0 && AKey <= Qt::Key_9))
        return uint16_t(AKey);
    switch (AKey) {
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    default:
        return 0;
    }
}

TShiftState ShiftOf(Qt::KeyboardModifiers AModifiers)
{
    TShiftState shift;
    if (AModifiers & Qt::ShiftModifier)
        shift.Include(TShiftStateItem::ssShift);
    if (AModifiers & Qt::AltModifier)
        shift.Include(TShiftStateItem::ssAlt);
    if (AModifiers & Qt::ControlModifier)
        shift.Include(TShiftStateItem::ssCtrl);
    return shift;
}

// Looks only at the three modifiers that ShiftOf translates; a key pressed with the Meta key still
// counts as one without shift keys.
bool NoShiftKeys(TShiftState AShift)
{
    return !AShift.Contains(TShiftStateItem::ssShift) && !AShift.Contains(TShiftStateItem::ssAlt) &&
           !AShift.Contains(TShiftStateItem::ssCtrl);
}

// Runs ACall when it goes out of scope.
template <class F>
struct TFinally
{
    F Call;
    // Runs on a normal return and while an exception unwinds the scope. A destructor is noexcept
    // by default, so a Call that throws would end the program.
    ~TFinally() { Call(); }
};
// The guide lets the type of F be deduced from the lambda in the braces, as in TFinally stop{[...]
// {...}}.
template <class F>
TFinally(F) -> TFinally<F>;

} // namespace

// Clicks ask for the modifiers through this pointer. The Qt function reads the keyboard's state at
// the moment of the call, not the state stored with the click event.
TFormMenu::TKeyboardModifiers TFormMenu::KeyboardModifiers = &QGuiApplication::queryKeyboardModifiers;
TFormMenu::TOpenMail TFormMenu::OpenMail = &TModuleComCL::OpenOrvantaEmail;
// Called once, in the constructor; a different function has to be set before a menu is created to
// have an effect on it.
TFormMenu::TGalleryFolder TFormMenu::GalleryFolder = &TKestraneMenuImageLoaderThread::GalleryFolder;

// AOwner decides only whether the menu counts as owned, AParent is its parent widget. The order of
// the steps matters: the frame and the tiles must exist before they are measured, and the command
// table must be filled before tiles are disabled and coloured through it.
TFormMenu::TFormMenu(TComponent *AOwner, QWidget *AParent) : qzInterfacedClasses::TForm(AParent)
{
    // A child widget of the backdrop, drawn over it without a background of its own.
    setWindowFlag(Qt::Window, false);
    setObjectName(QStringLiteral("FormMenu"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    TFont font;
    font.Name = QStringLiteral("Segoe UI");
    font.Height = -16;
    setFont(font.ToQFont());

    FOwned = AOwner != nullptr;
    FPrinterCheck = std::make_unique<TKestraneMenuPrinterCheck>();
    FFinalized = false;
    // The callback captures this menu, so Finalize has to end the thread before the menu's members
    // go.
    FImageLoaderThread = std::make_unique<TKestraneMenuImageLoaderThread>(
        GalleryFolder(), [this](const std::vector<QImage> &AFrames) { AddGalleryPicture(AFrames); });
    FSubscribers = std::make_unique<TKestraneSubscribers<IKestraneMenuNotification>>();

    CreateLoginFrame();
    BuildTiles();
    TileControlMenu->SetAutoSize(false);
    // The service tiles start hidden; SetServiceGroupVisible shows them after a master login.
    TileControlGroupService->SetVisible(false);
    TileControlMenu->SetAutoSize(true);
    AdjustSize();
    // Needs the layout of the tiles and, for the conversion to menu coordinates, the position
    // AdjustSize has just given the tile control.
    SetLoginWorkArea();

    // The table is used both ways: ItemTile finds the tile of a code, and TileControlItemClick
    // finds the code of a clicked tile. The custom and the service tiles are not in it, as they
    // are told apart by their tags.
    FCommandMap[kmiExit] = TileControlItemExit;
    FCommandMap[kmiClock] = TileControlItemCheckIn;
    FCommandMap[kmiContact] = TileControlItemContact;
    FCommandMap[kmiKeyboard] = TileControlItemKeyboard;
    FCommandMap[kmiBooking] = TileControlItemModuleBooking;
    FCommandMap[kmiCashier] = TileControlItemModuleCashier;
    FCommandMap[kmiMarketing] = TileControlItemModuleMarketing;
    FCommandMap[kmiManagement] = TileControlItemModuleManagement;
    FCommandMap[kmiHotelSetup] = TileControlItemModuleSetup;
    FCommandMap[kmiReports] = TileControlItemModuleReports;
    FCommandMap[kmiNightAudit] = TileControlItemModuleNightAudit;
    FCommandMap[kmiNewVersion] = TileControlItemModuleNewVersion;
    FCommandMap[kmiMail] = TileControlItemOrvantaEmail;
    // A bit set by item code. If the keyboard's bit is in it, SetItemEnabled hides that tile as
    // well as disabling it.
    SetItemsEnabled(InitiallyDisabledItems, false);
    ColorTiles();

    // Only set up here; showEvent starts it.
    UpdateTimer.OnTimer = [this] { UpdateContactTile(); };
    UpdateTimer.SetSingleShot(false);
    UpdateTimer.SetInterval(UpdateInterval);
    // One single-shot timer serves both pauses of the hint, the one before it appears and the one
    // before it goes away; TimerHintTimer tells them apart.
    TimerHint.SetSingleShot(true);
    TimerHint.OnTimer = [this] { TimerHintTimer(); };
    // A window of its own, so it takes no font from the menu: the hint font of the desktop
    // the forms were made for.
    Hint = new THintPopup(this);
    TFont hintFont;
    hintFont.Name = QStringLiteral("Segoe UI");
    hintFont.Height = -12;
    Hint->setFont(hintFont.ToQFont());
    TileControlMenu->OnHotItemChange = [this](TTileItem *AOld, TTileItem *ANew) { TileControlMenuMouseMove(AOld, ANew); };

    // Comes after the children have been created; those added later are picked up through
    // ChildAdded in eventFilter.
    WatchKeys(this);
    // The tile control may have changed its size before the event filter that follows its resizes
    // was in place.
    AdjustSize();
}

void TFormMenu::CreateLoginFrame()
{
    // With an owner the frame is the menu's child like any other; without one it lives by its
    // reference count, and the menu only places it.
    TFrameLogin *frame = TKestraneSystem::Myself(Components()) != nullptr
                             ? new TFrameLogin(this)
                             : qzInterfacedClasses::Create<TFrameLogin>();
    // The parent places the frame inside the menu in both cases. For a frame that lives by its
    // count, Finalize takes the parent away again.
    frame->setParent(this);
    frame->move(0, 0);
    frame->resize(TFrameLogin::FrameWidth, MaxFormHeight);
    frame->show();
    FKestraneLogin = frame;
    // The subscription brings the frame's keReleased to OnLoginEvent, where the menu drops its
    // reference.
    FKestraneLogin->Subscribe(this);
}

// Gives the login frame the rectangle of the first tile group in menu coordinates. Does nothing
// without a frame or while the first group has no layout yet.
void TFormMenu::SetLoginWorkArea()
{
    if (!FKestraneLogin)
        return;
    const std::vector<QRect> &groups = TileControlMenu->Layout().Groups;
    if (groups.empty() || groups[0].isNull())
        return;
    const QRect bounds(TileControlMenu->mapTo(this, groups[0].topLeft()), groups[0].size());
    // QRect's right and bottom are the last pixels inside, TRect's lie one past them. A group at x
    // = 20 that is 100 wide has right() 119 and is passed as 120.
    FKestraneLogin->SetWorkArea(TRect(bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1));
}

void TFormMenu::AdjustSize()
{
    // Auto-size: as wide as the tiles reach, at most MaxFormHeight high; the login frame to the
    // left of the tiles takes the whole height.
    const int left = FKestraneLogin ? FKestraneLogin->GetControl()->width() : 0;
    if (TileControlMenu->x() != left)
        TileControlMenu->move(left, 0);
    const int height = std::min(TileControlMenu->height(), MaxFormHeight);
    // The right edge already contains the frame's width, since the tiles start at left: 300 for
    // the frame and 800 for the tiles give right() 1099 and a menu 1100 wide.
    resize(TileControlMenu->geometry().right() + 1, height);
    if (FKestraneLogin)
        FKestraneLogin->GetControl()->resize(left, height);
}

TFormMenu::~TFormMenu()
{
    // The step before destruction.
    if (!FFinalized)
        Finalize();
}

// Creates the tiles in three groups between BeginUpdate and EndUpdate. The handlers set here lead
// to TileControlItemClick, except for the custom tiles and the mail tile, which get their own.
void TFormMenu::BuildTiles()
{
    TileControlMenu = new TTileControl(this);
    TileControlMenu->setObjectName(QStringLiteral("TileControlMenu"));
    TileControlMenu->BeginUpdate();
    TileControlMenu->SetItemSize(TileSize);
    TileControlMenu->SetGroupIndent(20);
    TileControlMenu->SetIndentHorz(20);
    TileControlMenu->SetIndentVert(2);
    TileControlMenu->SetCenterVert(true);
    TileControlMenu->SetScrollButtons(true);
    TileControlMenu->SetHotTrackColor(0xB0FFFFFF);
    TileControlMenu->SetDisabledColor(0x777777);
    TFont tileFont;
    tileFont.Name = QStringLiteral("Segoe UI");
    tileFont.Height = -16;
    tileFont.Color = clWhite;
    tileFont.Style = {TFontStyle::fsBold};
    TileControlMenu->SetTileFont(tileFont);
    TileControlMenu->SetTransparent(true);
    TileControlMenu->setFocusPolicy(Qt::NoFocus);
    TileControlMenu->setGeometry(0, 0, TileSize, MaxFormHeight);

    // Gives every tile the common click handler; a tile that needs another one has its OnClick
    // replaced after this call.
    const auto tile = [this](TTileGroup *AGroup, TTileItemSize ASize, const QString &ACaption) {
        TTileItem *item = AGroup->CreateItem(ASize);
        TTileItemText text;
        text.Caption = ACaption;
        text.WordWrap = true;
        item->SetText1(text);
        item->OnClick = [this](TTileItem *ASender) { TileControlItemClick(ASender); };
        return item;
    };
    const TTileItemSize regular = TTileItemSize::tisRegular;

    // Has to stay the first group created, because SetLoginWorkArea aligns the login frame with
    // group 0.
    TileControlGroupModules = TileControlMenu->CreateGroup();
    TileControlItemModuleBooking = tile(TileControlGroupModules, regular, QStringLiteral("Booking (F2)"));
    TileControlItemModuleMarketing = tile(TileControlGroupModules, regular, QStringLiteral("Marketing (F4)"));
    TileControlItemModuleSetup = tile(TileControlGroupModules, regular, QStringLiteral("Hotel Setup (F6)"));
    TileControlItemModuleNightAudit = tile(TileControlGroupModules, regular, QStringLiteral("Night Audit (F8)"));
    TileControlItemModuleCashier = tile(TileControlGroupModules, regular, QStringLiteral("Cashier (F3)"));
    TileControlItemModuleManagement = tile(TileControlGroupModules, regular, QStringLiteral("Management (F5)"));
    TileControlItemModuleReports = tile(TileControlGroupModules, regular, QStringLiteral("Reports (F7)"));
    TileControlItemModuleNewVersion = tile(TileControlGroupModules, regular, QStringLiteral("New version (F9)"));

    // The index is both the slot in TileControlItemCustom and the tag that SendItem passes on. The
    // lambda reads TileControlGroupAuxiliary when it is called, so that group must have been
    // created before the first custom tile.
    const auto custom = [this, &tile](int AIndex) {
        TTileItem *item = tile(TileControlGroupAuxiliary, TTileItemSize::tisSmall, QStringLiteral("Custom"));
        TTileItemText text = item->Text1();
        text.Alignment = Qt::AlignHCenter | Qt::AlignBottom;
        item->SetText1(text);
        item->SetTag(AIndex);
        item->OnClick = [this](TTileItem *ASender) { TileControlItemCustomClick(ASender); };
        TileControlItemCustom[size_t(AIndex)] = item;
        return item;
    };
    TileControlGroupAuxiliary = TileControlMenu->CreateGroup();
    // Has no caption of its own; UpdateContactTile fills in the text and the picture.
    TileControlItemContact = tile(TileControlGroupAuxiliary, TTileItemSize::tisExtraLarge, QString());
    // The custom tiles are created in the order 2, 3, 0, 1, so one must be looked up by its index
    // and not by its place in the group. These two stay hidden until SetCustomItem shows them.
    custom(2)->SetVisible(false);
    custom(3)->SetVisible(false);
    TileControlItemCheckIn = tile(TileControlGroupAuxiliary, regular, QStringLiteral("Login"));
    TileControlItemOrvantaEmail = tile(TileControlGroupAuxiliary, regular, QStringLiteral("Orvanta Email"));
    // Replaces the common handler: a click opens the mail directly and sends no item. The tile is
    // still in the command table, through which it is enabled and coloured.
    TileControlItemOrvantaEmail->OnClick = [this](TTileItem *ASender) { TileControlItemOrvantaEmailClick(ASender); };
    custom(0);
    TileControlItemKeyboard = tile(TileControlGroupAuxiliary, TTileItemSize::tisSmall, QString());
    custom(1);
    TileControlItemExit = tile(TileControlGroupAuxiliary, regular, QStringLiteral("Exit Orvanta"));
    TileControlItemExit->SetGradientBeginColor(0x004A3E3A);

    // The numbers are the cases of MenuGlyph. The contact tile and the custom tiles are absent
    // because their pictures are set at run time.
    const std::pair<TTileItem *, int> glyphs[] = {
        {TileControlItemExit, 0},           {TileControlItemModuleBooking, 1},    {TileControlItemModuleCashier, 2},
        {TileControlItemModuleMarketing, 3}, {TileControlItemModuleManagement, 4}, {TileControlItemModuleSetup, 5},
        {TileControlItemModuleReports, 6},  {TileControlItemModuleNightAudit, 7}, {TileControlItemModuleNewVersion, 8},
        {TileControlItemCheckIn, 9},        {TileControlItemKeyboard, 11},        {TileControlItemOrvantaEmail, 12}};
    for (const auto &[item, index] : glyphs)
        item->SetGlyph(MenuGlyph(index));

    TileControlGroupService = TileControlMenu->CreateGroup();
    const QString serviceCaptions[] = {QStringLiteral("Clear flags"),       QStringLiteral("Setup user"),
                                       QStringLiteral("View events"),       QStringLiteral("Explore exe-files"),
                                       QStringLiteral("Explore log-files"), QStringLiteral("Version info"),
                                       QStringLiteral("Switch database"),   QStringLiteral("DLL Version Info")};
    // The position in serviceCaptions becomes the tag, and the tag is what subscribers receive
    // with kmiService. Reordering the captions therefore changes what a click asks for, and a new
    // caption needs a higher limit here.
    for (int tag = 0; tag < 8; ++tag)
        tile(TileControlGroupService, TTileItemSize::tisSmall, serviceCaptions[tag])->SetTag(tag);
    TileControlMenu->EndUpdate();

    ActivityIndicator = new TActivityIndicator(this);
    ActivityIndicator->setObjectName(QStringLiteral("ActivityIndicator"));
    ActivityIndicator->SetTransparent(true);
    ActivityIndicator->hide();
}

// Draws one of the menu's symbols in white lines on a transparent ground. The coordinates are
// fixed and do not scale with GlyphSize; an index without a case gives an empty picture.
QPixmap TFormMenu::MenuGlyph(int AIndex)
{
    QPixmap pixmap(GlyphSize, GlyphSize);
    // A new QPixmap has undefined contents, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (AIndex) {
    case 0: // exit: a door and an arrow out of it
        painter.drawRect(8, 6, 20, 36);
        painter.drawLine(22, 24, 42, 24);
        painter.drawLine(36, 18, 42, 24);
        painter.drawLine(36, 30, 42, 24);
        break;
    case 1: // booking: a calendar
        painter.drawRect(6, 10, 36, 32);
        painter.drawLine(6, 18, 42, 18);
        painter.drawLine(14, 5, 14, 13);
        painter.drawLine(34, 5, 34, 13);
        painter.drawLine(14, 28, 34, 28);
        break;
    case 2: // cashier: a coin
        painter.drawEllipse(8, 8, 32, 32);
        painter.drawLine(24, 14, 24, 34);
        painter.drawLine(18, 19, 30, 19);
        painter.drawLine(18, 29, 30, 29);
        break;
    case 3: // marketing: a loudspeaker
        painter.drawPolygon(QPolygon({QPoint(8, 18), QPoint(18, 18), QPoint(34, 8), QPoint(34, 40), QPoint(18, 30),
                                      QPoint(8, 30)}));
        painter.drawLine(40, 18, 40, 30);
        break;
    case 4: // management: a bar chart
        painter.drawLine(6, 42, 42, 42);
        painter.drawRect(10, 26, 6, 16);
        painter.drawRect(21, 16, 6, 26);
        painter.drawRect(32, 8, 6, 34);
        break;
    case 5: // hotel setup: a gear
        painter.drawEllipse(14, 14, 20, 20);
        // Eight teeth 45 degrees apart, each drawn from the circle's edge at radius 10 out to 17.
        // Saving and restoring keeps the shifts and turns from adding up.
        for (int i = 0; i < 8; ++i) {
            painter.save();
            painter.translate(24, 24);
            painter.rotate(45.0 * i);
            painter.drawLine(0, 10, 0, 17);
            painter.restore();
        }
        break;
    case 6: // reports: a page with lines
        painter.drawRect(10, 5, 28, 38);
        // Gives three lines, at 14, 21 and 28; the next would be at 35.
        for (int y = 14; y <= 34; y += 7)
            painter.drawLine(16, y, 32, y);
        break;
    case 7: { // night audit: a moon
        // A circle of radius 16 around (24, 24) less one of radius 15 around (33, 19) leaves a
        // crescent that is open to the upper right.
        QPainterPath moon;
        moon.addEllipse(8, 8, 32, 32);
        QPainterPath cut;
        cut.addEllipse(18, 4, 30, 30);
        painter.drawPath(moon.subtracted(cut));
        break;
    }
    case 8: // new version: an arrow down into a tray
        painter.drawLine(24, 6, 24, 30);
        painter.drawLine(15, 21, 24, 30);
        painter.drawLine(33, 21, 24, 30);
        painter.drawPolyline(QPolygon({QPoint(6, 30), QPoint(6, 42), QPoint(42, 42), QPoint(42, 30)}));
        break;
    case 9: // login: a clock
        painter.drawEllipse(6, 6, 36, 36);
        painter.drawLine(24, 24, 24, 12);
        painter.drawLine(24, 24, 33, 29);
        break;
    case 11: // keyboard
        painter.drawRoundedRect(4, 12, 40, 24, 3, 3);
        for (int x = 10; x <= 38; x += 7)
            painter.drawPoint(x, 20);
        painter.drawLine(14, 29, 34, 29);
        break;
    case 12: // mail: an envelope
        painter.drawRect(6, 12, 36, 24);
        painter.drawPolyline(QPolygon({QPoint(6, 12), QPoint(24, 26), QPoint(42, 12)}));
        break;
    default:
        break;
    }
    return pixmap;
}

// Collects the colours the tiles have now, lets KestraneMenuTileColors work out the new ones from
// them and applies those. All are read before the first is changed. The result must hold a colour
// for each code that has a tile, because the entry is dereferenced without a check.
void TFormMenu::ColorTiles()
{
    std::array<std::optional<TColor>, KestraneMenuItemCount> design;
    for (int code = 0; code < KestraneMenuItemCount; ++code) {
        if (TTileItem *item = FCommandMap[size_t(code)]) {
            item->SetBorderColor(clNone);
            design[size_t(code)] = item->GradientBeginColor();
        }
    }
    const TKestraneMenuColors colors = KestraneMenuTileColors(design);
    const auto apply = [](TTileItem *AItem, const TKestraneTileColor &AColor) {
        AItem->SetGradientBeginColor(AColor.Begin);
        // clDefault as the end colour means that the tile keeps the one it has.
        if (AColor.End != clDefault)
            AItem->SetGradientEndColor(AColor.End);
    };
    for (int code = 0; code < KestraneMenuItemCount; ++code) {
        if (TTileItem *item = FCommandMap[size_t(code)])
            apply(item, *colors.Items[size_t(code)]);
    }
    for (int i = 0; i < KestraneCustomTileCount; ++i)
        apply(TileControlItemCustom[size_t(i)], colors.Custom[size_t(i)]);
}

// Gives null for a code outside the table or without a tile, so callers need no range check but
// have to handle null.
TTileItem *TFormMenu::ItemTile(uint8_t AItem) const
{
    return AItem < KestraneMenuItemCount ? FCommandMap[AItem] : nullptr;
}

// Takes the application and subscribes to it; null is accepted and leaves the contact tile as it
// is. Clearing FFinalized makes the destructor run Finalize again after this.
void TFormMenu::Initialize(IKestraneApplication *AApplication)
{
    // FOwned was set from the owner at construction.
    FFinalized = false;
    FKestraneApplication = AApplication;
    if (FKestraneApplication)
        FKestraneApplication->Subscribe(this);
    // The backdrop's Initialize, which runs before this one, has shown the menu already: the
    // contact tile is filled now, for the first paint, not at the next timer tick.
    if (isVisible())
        UpdateContactTile();
}

void TFormMenu::Finalize()
{
    // Keeps the form alive while the subscribers let go of it.
    const IntfPtr<IKestraneViewMenu> self(OwnedByComponent() ? nullptr : this);
    // The timers stop first, so that no tick reaches a menu that is half taken apart.
    TimerHint.Stop();
    UpdateTimer.Stop();
    // A frame that lives by its count must outlive the menu's widgets if others still hold it.
    if (FKestraneLogin && !FKestraneLogin->IsOwned())
        FKestraneLogin->GetControl()->setParent(nullptr);
    // Tells the subscribers to let go while the list still exists, since they do so through
    // Unsubscribe. Whoever is left afterwards is counted below.
    if (FSubscribers)
        KestraneNotify(*FSubscribers, [this](IKestraneMenuNotification *ASubscriber) {
            ASubscriber->OnMenuEvent(this, keReleased);
        });
    if (FImageLoaderThread) {
        // Terminate only asks the thread to end; waiting for it makes sure that its callback does
        // not use the menu after this point.
        FImageLoaderThread->Terminate();
        FImageLoaderThread->WaitFor();
        FImageLoaderThread.reset();
    }
    if (FKestraneLogin) {
        // The local reference keeps the frame alive until Unsubscribe has returned.
        const IntfPtr<IKestraneViewLogin> login = std::move(FKestraneLogin);
        login->Unsubscribe(this);
    }
    if (FKestraneApplication) {
        // Unsubscribing can bring kaeUnsubscribed back to OnApplicationEvent, which clears the
        // field. The local reference keeps the application alive through that.
        const IntfPtr<IKestraneApplication> application = FKestraneApplication;
        application->Unsubscribe(this);
        FKestraneApplication = nullptr;
    }
    if (FSubscribers) {
        // Any subscriber still in the list did not answer keReleased. Two of them give a message
        // ending in "destructing with 2 active subjects", on stderr and in the assertion.
        const int count = FSubscribers->GetSubscriberCount();
        if (count != 0) {
            const QByteArray message = QStringLiteral("%1 destructing with %2 active subjects")
                                           .arg(ClassName())
                                           .arg(count)
                                           .toLocal8Bit();
            std::fprintf(stderr, "%s\n", message.constData());
            KestraneAssert(false, message.constData());
        }
        FSubscribers.reset();
    }
    FFinalized = true;
}

// The list exists from the constructor until the end of Finalize, so subscribing and unsubscribing
// are valid only in between.
void TFormMenu::Subscribe(IKestraneMenuNotification *ASubscriber)
{
    FSubscribers->Subscribe(ASubscriber);
}

void TFormMenu::Unsubscribe(IKestraneMenuNotification *ASubscriber)
{
    FSubscribers->Unsubscribe(ASubscriber);
}

// A code without a tile counts as checked here, whereas GetItemEnabled reports such a code as not
// enabled.
bool TFormMenu::GetItemChecked(uint8_t AItem)
{
    TTileItem *item = ItemTile(AItem);
    return item == nullptr || item->Checked();
}

void TFormMenu::SetItemChecked(uint8_t AItem, bool AChecked)
{
    TTileItem *item = ItemTile(AItem);
    if (item == nullptr)
        return;
    item->SetChecked(AChecked);
    // The clock tile shows the action that a click would take next, so its caption changes with
    // the check mark.
    if (AItem == kmiClock)
        item->SetCaption(AChecked ? QStringLiteral("Logout") : QStringLiteral("Login"));
}

bool TFormMenu::GetItemEnabled(uint8_t AItem)
{
    // The first custom tile answers for all of them, because SetItemEnabled sets them together.
    // While that tile's own click is being handled it is disabled, and the answer is false.
    if (AItem == kmiCustomRun)
        return TileControlItemCustom[0]->Enabled();
    TTileItem *item = ItemTile(AItem);
    return item != nullptr && item->Enabled();
}

void TFormMenu::SetItemEnabled(uint8_t AItem, bool AEnabled)
{
    if (AItem == kmiCustomRun) {
        for (TTileItem *custom : TileControlItemCustom)
            custom->SetEnabled(AEnabled);
        return;
    }
    TTileItem *item = ItemTile(AItem);
    if (item == nullptr)
        return;
    item->SetEnabled(AEnabled);
    // The keyboard tile is not shown greyed out: disabling it hides it, and enabling it shows it
    // again.
    if (AItem == kmiKeyboard)
        item->SetVisible(AEnabled);
}

void TFormMenu::SetItemsEnabled(uint32_t AItems, bool AEnabled)
{
    // Bit n stands for item code n: the value 5, binary 101, changes codes 0 and 2 and leaves the
    // others alone.
    for (int code = 0; code < KestraneMenuItemCount; ++code) {
        if (AItems & (uint32_t(1) << code))
            SetItemEnabled(uint8_t(code), AEnabled);
    }
}

void TFormMenu::SetCustomItem(int AIndex, const QString &ATitle, bool AVisible, const QImage &AGlyph)
{
    TileControlMenu->BeginUpdate();
    // An index inside the range changes that one tile; any other index hides all the custom tiles.
    // A tile that is being hidden keeps its old picture.
    if (AIndex >= 0 && AIndex < KestraneCustomTileCount) {
        TTileItem *item = TileControlItemCustom[size_t(AIndex)];
        item->SetCaption(ATitle);
        item->SetVisible(AVisible);
        if (AVisible)
            item->SetGlyph(QPixmap::fromImage(AGlyph));
    } else {
        for (TTileItem *item : TileControlItemCustom)
            item->SetVisible(false);
    }
    int visible = TileControlItemKeyboard->Visible() ? 1 : 0;
    for (TTileItem *item : TileControlItemCustom)
        visible += item->Visible() ? 1 : 0;
    TileControlItemKeyboard->SetVisible(visible < 4);
    // One visible tile or none leaves room for the regular size; a custom tile next to the
    // keyboard already makes two, and all become small.
    const TTileItemSize size = visible <= 1 ? TTileItemSize::tisRegular : TTileItemSize::tisSmall;
    TileControlItemKeyboard->SetSize(size);
    for (TTileItem *item : TileControlItemCustom)
        item->SetSize(size);
    TileControlMenu->EndUpdate();
}

// ARect is in menu coordinates with right and bottom one past the last pixel. It stays empty when
// the code has no tile or the tile has no place in the layout.
void TFormMenu::GetItemRect(uint8_t AItem, TRect &ARect)
{
    ARect = TRect{};
    TTileItem *item = ItemTile(AItem);
    if (item == nullptr)
        return;
    const QRect bounds = TileControlMenu->GetItemRect(item);
    if (bounds.isNull())
        return;
    const QPoint topLeft = TileControlMenu->mapTo(this, bounds.topLeft());
    ARect = TRect(topLeft.x(), topLeft.y(), topLeft.x() + bounds.width(), topLeft.y() + bounds.height());
}

void TFormMenu::SetServiceGroupVisible(bool AVisible)
{
    // Nothing to do when the state is already right, which spares the tiles a new layout on each
    // logout without a master login before it.
    if (TileControlGroupService->Visible() == AVisible)
        return;
    TileControlMenu->SetAutoSize(false);
    TileControlGroupService->SetVisible(AVisible);
    // If the tile control changes its size, eventFilter sees the resize and AdjustSize lets the
    // menu follow.
    TileControlMenu->SetAutoSize(true);
}

bool TFormMenu::ServiceGroupVisible() const
{
    return TileControlGroupService->Visible();
}

void TFormMenu::OnApplicationEvent(IKestraneApplication *, uint8_t AEvent)
{
    switch (AEvent) {
    case kaeUnsubscribed:
        FKestraneApplication = nullptr;
        break;
    case kaeFinalizing:
        if (FKestraneApplication) {
            // Held locally because Unsubscribe can lead to the case above, which clears the field
            // during the call.
            const IntfPtr<IKestraneApplication> application = FKestraneApplication;
            application->Unsubscribe(this);
        }
        break;
    case kaeStarted:
        show();
        update();
        // Queued so that the focus is set once control is back in the event loop. The frame is
        // checked only then, as it may have been released meanwhile; with the menu as context
        // object, Qt drops the call if the menu is gone.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (FKestraneLogin)
                    FKestraneLogin->FocusFirstField();
            },
            Qt::QueuedConnection);
        break;
    case kaeLoggedIn:
    case kaeLoggedOut: {
        // Keeps the steps in between from being painted; the repaint at the end shows the service
        // group and the contact tile changed together.
        setUpdatesEnabled(false);
        // Stays false on logout, so the service group is hidden then without asking the model.
        bool master = false;
        if (AEvent == kaeLoggedIn && FKestraneApplication) {
            IntfPtr<IKestraneModel> model;
            FKestraneApplication->GetModel(model);
            master = model && model->IsMasterLogin();
        }
        SetServiceGroupVisible(master);
        std::vector<QPixmap> frames;
        // Takes the gallery pictures loaded so far; any that arrive later are shown from the next
        // login on. On logout the list stays empty, which takes the pictures off the tile.
        if (AEvent == kaeLoggedIn) {
            for (const QImage &image : ImageCollectionContact)
                frames.push_back(QPixmap::fromImage(image));
        }
        TileControlItemContact->SetFrames(std::move(frames));
        // After a logout the tile shows the contact state again: the hotline and the picture.
        if (AEvent == kaeLoggedOut)
            UpdateContactTile();
        setUpdatesEnabled(true);
        repaint();
        break;
    }
    case kaeClockedIn:
        SetItemChecked(kmiClock, true);
        break;
    case kaeClockedOut:
        SetItemChecked(kmiClock, false);
        break;
    default:
        break;
    }
}

void TFormMenu::OnLoginEvent(IKestraneViewLogin *ALogin, uint8_t AEvent)
{
    // Only the release of the menu's own frame matters. Once the reference is dropped, AdjustSize
    // reckons with no frame and lets the tiles start at x = 0.
    if (AEvent != keReleased || FKestraneLogin.get() != ALogin)
        return;
    const IntfPtr<IKestraneViewLogin> login = std::move(FKestraneLogin);
    login->Unsubscribe(this);
}

// ATag is the service number for kmiService, the index of the custom tile for the two custom
// items, and 0 for the rest.
void TFormMenu::SendItem(uint8_t AItem, int ATag)
{
    KestraneNotify(*FSubscribers, [&](IKestraneMenuNotification *ASubscriber) {
        ASubscriber->OnMenuItem(this, AItem, ATag);
    });
}

// Finds out which item the tile stands for and sends it, with the activity indicator laid over the
// tile meanwhile. With Alt held only the exit tile does something: it sends kmiCustomEdit with tag
// 0, and nothing is started.
void TFormMenu::TileControlItemClick(TTileItem *ASender)
{
    if (KeyboardModifiers() & Qt::AltModifier) {
        if (ASender == TileControlItemExit)
            SendItem(kmiCustomEdit, 0);
        return;
    }
    const QRect bounds = TileControlMenu->GetItemRect(ASender);
    QWidget *indicatorParent = ActivityIndicator->parentWidget();
    ActivityIndicator->setGeometry(QRect(TileControlMenu->mapTo(indicatorParent, bounds.topLeft()), bounds.size()));
    ActivityIndicator->raise();
    ActivityIndicator->show();
    ActivityIndicator->SetActive(true);
    // Takes the indicator away on each way out below, also when the second attempt throws.
    const TFinally stop{[this] {
        ActivityIndicator->SetActive(false);
        ActivityIndicator->hide();
    }};
    if (ASender->Group() == TileControlGroupService) {
        SendItem(kmiService, int(ASender->Tag()));
        return;
    }
    for (int code = 0; code < KestraneMenuItemCount; ++code) {
        if (FCommandMap[size_t(code)] != ASender)
            continue;
        // After a failure the application reconnects and the item is sent once more; a second
        // exception goes on to the caller. The repeat reaches every subscriber again, including
        // those that had already handled the first.
        try {
            SendItem(uint8_t(code), 0);
        } catch (...) {
            if (FKestraneApplication)
                FKestraneApplication->Reconnect();
            SendItem(uint8_t(code), 0);
        }
        return;
    }
}

void TFormMenu::TileControlItemCustomClick(TTileItem *ASender)
{
    // The tile takes no second click while the subscribers are at work, and F10 and F11 pass over
    // it too because they check Enabled. The TFinally enables it again even after an exception.
    ASender->SetEnabled(false);
    const TFinally enable{[ASender] { ASender->SetEnabled(true); }};
    const bool alt = KeyboardModifiers() & Qt::AltModifier;
    SendItem(alt ? kmiCustomEdit : kmiCustomRun, int(ASender->Tag()));
}

// Sends no item: it fills in the sender's name and address for the hotel's customer number and
// opens the mail through the OpenMail pointer.
void TFormMenu::TileControlItemOrvantaEmailClick(TTileItem *)
{
    const int32_t hotel = GetLoginSMX()->HotelCustomerNumber();
    TOrvantaMailCommunicationParams params;
    params.FromName = TMailCL::GetMailFromName(hotel);
    params.FromAddress = TMailCL::GetMailFromAddress(hotel);
    params.MailType = TMailType::mltGeneral;
    params.ExeFilename = QCoreApplication::applicationFilePath();
    params.LoginHotelCustomerNumber = hotel;
    OpenMail(nullptr, params);
}

// Returns true when the key is used up, and eventFilter then keeps it from the focused widget. The
// subscribers see the key before the menu does.
bool TFormMenu::FormKeyDown(uint16_t &AKey, TShiftState AShift)
{
    if (FSubscribers)
        KestraneNotify(*FSubscribers, [&](IKestraneMenuNotification *ASubscriber) {
            ASubscriber->OnMenuKey(this, AKey, AShift);
        });
    // Callers pass a key other than 0, so a 0 here means that a subscriber has taken the key and
    // set it to 0.
    if (AKey == 0)
        return true;
    // Empties the whole line edit that has the focus, whatever the cursor or the selection. With
    // the focus elsewhere the key goes on as usual.
    if (AKey == VK_DELETE) {
        if (auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
            edit->clear();
            return true;
        }
        return false;
    }
    // Has to come before the test for shift keys, which turns away every combination with Alt.
    if (AKey == VK_F4 && AShift.Contains(TShiftStateItem::ssAlt)) {
        SendItem(kmiExit, 0);
        return true;
    }
    if (!NoShiftKeys(AShift))
        return false;
    // The item code is the key number less 107: F2 (113) gives 6 and F9 (120) gives 13. The codes
    // of these eight items must therefore stay in the order of their keys. The key is used up even
    // when the tile is disabled.
    if (AKey >= VK_F2 && AKey <= VK_F9) {
        // Only while the program's tile is enabled.
        const uint8_t item = uint8_t(AKey - 107);
        if (GetItemEnabled(item))
            SendItem(item, 0);
        return true;
    }
    if (AKey == VK_F10 || AKey == VK_F11) {
        // Only while the custom tile is there to be clicked.
        const int tag = AKey == VK_F10 ? 0 : 1;
        TTileItem *custom = TileControlItemCustom[size_t(tag)];
        if (custom->Visible() && custom->Enabled())
            SendItem(kmiCustomRun, tag);
        return true;
    }
    return false;
}

// Installs the menu as event filter on the object and everything below it. Doing so twice is
// harmless, since Qt then moves the filter and does not add a second one.
void TFormMenu::WatchKeys(QObject *AObject)
{
    AObject->installEventFilter(this);
    for (QObject *child : AObject->children())
        WatchKeys(child);
}

bool TFormMenu::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == TileControlMenu && AEvent->type() == QEvent::Resize) {
        AdjustSize();
    } else if (AEvent->type() == QEvent::ChildAdded) {
        // At this moment the child may still be under construction, so it is treated as a plain
        // QObject only.
        WatchKeys(static_cast<QChildEvent *>(AEvent)->child());
    } else if (AEvent->type() == QEvent::KeyPress) {
        // Once per key: at the widget with the focus, or at the menu when the focus is elsewhere.
        QWidget *focus = QApplication::focusWidget();
        const bool focusInside = focus != nullptr && (focus == this || isAncestorOf(focus));
        if (focusInside ? AWatched == focus : AWatched == this) {
            auto *keyEvent = static_cast<QKeyEvent *>(AEvent);
            uint16_t key = KeyNumber(keyEvent->key());
            // A key without a number skips FormKeyDown, where 0 would look like a key that a
            // subscriber has taken.
            if (key != 0 && FormKeyDown(key, ShiftOf(keyEvent->modifiers())))
                return true;
        }
    }
    return qzInterfacedClasses::TForm::eventFilter(AWatched, AEvent);
}

// Starts the refresh on every show. Hiding the menu does not stop the timer; Finalize does.
void TFormMenu::showEvent(QShowEvent *AEvent)
{
    qzInterfacedClasses::TForm::showEvent(AEvent);
    UpdateContactTile();
    UpdateTimer.Start();
}

// Without an application or a model the tile keeps what it shows, and a model without a picture
// leaves the last one in place.
void TFormMenu::UpdateContactTile()
{
    if (!FKestraneApplication)
        return;
    IntfPtr<IKestraneModel> model;
    FKestraneApplication->GetModel(model);
    if (!model)
        return;
    // The telephone number stays on one line: its blanks do not break.
    QString text = KestraneContactText(model->GetContactRegion());
    // Has to match the beginning of KestraneContactText's result exactly, blanks included;
    // otherwise the text is used unchanged. The label's own blanks stay ordinary, so the line can
    // break before the number but not within it.
    static const QString Label = QStringLiteral("After hours hotline:     ");
    if (text.startsWith(Label))
        text = Label + text.mid(Label.size()).replace(QLatin1Char(' '), QChar::Nbsp);
    TileControlItemContact->SetCaption(text);
    IntfPtr<IAutoFreeBitmap> picture;
    model->GetContactPicture(picture);
    if (picture && picture->Obj())
        TileControlItemContact->SetGlyph(QPixmap::fromImage(*picture->Obj()));
}

void TFormMenu::TileControlMenuMouseMove(TTileItem *AOld, TTileItem *ANew)
{
    if (AOld == ANew)
        return;
    // The fades running on the two tiles are broken off; their pictures go on from the one
    // shown.
    for (TTileItem *item : {AOld, ANew}) {
        if (item != nullptr) {
            item->SuspendAnimation();
            item->ResumeAnimation();
        }
    }
    FHotItem = ANew;
    // Only small tiles get a hint; moving to a larger one or off the tiles takes the hint away.
    if (ANew == nullptr || ANew->Size() != TTileItemSize::tisSmall) {
        HideHint();
        return;
    }
    FHintItem = ANew;
    // With a hint already on screen the next small tile gets its own at once. The pause until
    // hiding is not started anew by this.
    if (FHintVisible)
        ShowHintAt(ANew);
    else
        TimerHint.Start(HintPause);
}

// The first tick shows the hint, if the pointer is still on the tile it was meant for and that
// tile has a caption, and starts the pause until hiding. The next tick finds the hint visible and
// hides it.
void TFormMenu::TimerHintTimer()
{
    TimerHint.Stop();
    if (FHintItem != nullptr && FHotItem == FHintItem && !FHintVisible && !FHintItem->Text1().Caption.isEmpty()) {
        ShowHintAt(FHintItem);
        TimerHint.Start(HideHintPause);
        return;
    }
    HideHint();
}

void TFormMenu::ShowHintAt(TTileItem *AItem)
{
    const QRect bounds = TileControlMenu->GetItemRect(AItem);
    // The bottom of a QRect is its last row, so 1 leads just below the tile and 2 more leave a
    // gap: a tile at y = 100 that is 50 high ends at 149 and its hint starts at 152.
    Hint->ShowHint(AItem->Text1().Caption, TileControlMenu->mapToGlobal(bounds.bottomLeft() + QPoint(0, 1 + 2)));
    FHintVisible = true;
}

// Also clears the pending tile, so that no hint comes up until the pointer enters a small tile
// again.
void TFormMenu::HideHint()
{
    TimerHint.Stop();
    Hint->HideHint();
    FHintVisible = false;
    FHintItem = nullptr;
}

void TFormMenu::AddGalleryPicture(const std::vector<QImage> &AFrames)
{
    ImageCollectionContact.insert(ImageCollectionContact.end(), AFrames.begin(), AFrames.end());
}

// A parent that is a TForm makes its component the menu's owner. With any other parent, or none,
// the owner is null and the menu lives by its reference count, which AMenu then holds.
void TFormMenu::CreateMenuView(QWidget *AParent, IntfPtr<IKestraneViewMenu> &AMenu)
{
    auto *caller = dynamic_cast<::TForm *>(AParent);
    TFormMenu *menu =
        qzInterfacedClasses::Create<TFormMenu>(TKestraneSystem::Myself(caller ? caller->Components() : nullptr), AParent);
    AMenu = menu;
}
