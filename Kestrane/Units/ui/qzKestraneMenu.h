#pragma once

// The launcher's tile menu: a widget inside the backdrop with the program tiles, the auxiliary
// tiles (contact, clock, mail, keyboard, custom programs, exit) and the service tiles of the
// maker's service login. It is a view: a tile click or a function key becomes a numbered menu
// item (kmi*, qzKestraneAPI.h) sent to its subscribers, the last subscribed first; the model
// enables, checks and fills the tiles through IKestraneViewMenu.
//
// The menu is a child widget of the backdrop, not a window: a window that refuses the
// activation gets no keyboard focus on X11 and Wayland. It paints no background of its own and
// its positions are its parent's coordinates.

#include "Kestrane/Units/qzKestraneMenuImageLoader.h"
#include "Kestrane/Units/qzKestraneMenuPrinterCheck.h"
#include "Kestrane/Units/qzKestraneMenuTiles.h"
#include "Kestrane/Units/qzKestraneModule.h"
#include "Kestrane/Units/ui/qzInterfacedClasses.h"

#include "mail/MailTL.h"

#include "platform/core/Clock.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/HintPopup.h"
#include "platform/ui/TileControl.h"

#include <array>
#include <memory>
#include <vector>

class TFormMenu final : public qzInterfacedClasses::TForm,
                        public IKestraneApplicationNotification,
                        public IKestraneViewMenu,
                        public IKestraneLoginNotification
{
    ORVANTA_CLASS(TFormMenu)
public:
    // The tile size, and the form's greatest height.
    static constexpr int TileSize = 115;
    static constexpr int MaxFormHeight = 540;
    // The contact picture is replaced this often.
    static constexpr int64_t UpdateInterval = 120000;
    // Items disabled until the model enables them: 1, 2 and 6 to 16.
    static constexpr uint32_t InitiallyDisabledItems = 0x1FFC6;

    // AOwner: the owner component (none when modules live by reference count); AParent: the
    // backdrop.
    TFormMenu(TComponent *AOwner, QWidget *AParent);

    // IKestraneModule / IKestraneViewModule
    bool IsOwned() override { return FOwned; }
    void Initialize(IKestraneApplication *AApplication) override;
    // Stops the hint timer, tells the subscribers the menu is released, stops the gallery
    // loader, leaves the application; subscribers still listed then are a programming error
    // ("%s destructing with %d active subjects").
    void Finalize() override;
    QWidget *GetControl() override { return this; }

    // IKestraneViewMenu
    void Subscribe(IKestraneMenuNotification *ASubscriber) override;
    void Unsubscribe(IKestraneMenuNotification *ASubscriber) override;
    void GetLoginView(IntfPtr<IKestraneViewLogin> &ALogin) override { ALogin = FKestraneLogin; }
    // True for a code without a tile.
    bool GetItemChecked(uint8_t AItem) override;
    // Code 1 also takes the caption "Logout" (checked) or "Login".
    void SetItemChecked(uint8_t AItem, bool AChecked) override;
    // Code 5: custom tile 0's; false for other codes without a tile.
    bool GetItemEnabled(uint8_t AItem) override;
    // Code 4 also shows or hides the keyboard tile; code 5 enables all four custom tiles.
    void SetItemEnabled(uint8_t AItem, bool AEnabled) override;
    void SetItemsEnabled(uint32_t AItems, bool AEnabled) override;
    // Index 0 to 3 sets that custom tile; any other index hides all four. The keyboard tile is
    // shown while fewer than four of the five small tiles are visible; the five take the
    // regular size while at most one of them is visible.
    void SetCustomItem(int AIndex, const QString &ATitle, bool AVisible, const QImage &AGlyph) override;
    // In the menu's coordinates; all zero without a tile.
    void GetItemRect(uint8_t AItem, TRect &ARect) override;

    // IKestraneApplicationNotification
    void OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent) override;
    // IKestraneLoginNotification
    void OnLoginEvent(IKestraneViewLogin *ALogin, uint8_t AEvent) override;
    void OnLoginFieldChange(IKestraneViewLogin *, uint8_t, uint8_t) override {}

    // Shows or hides the service tiles; the tile control (and with it the menu) grows or
    // shrinks by the group's width.
    void SetServiceGroupVisible(bool AVisible);
    bool ServiceGroupVisible() const;

    // How the Alt key's state is read at a click (the keyboard's current state); tests replace it.
    using TKeyboardModifiers = Qt::KeyboardModifiers (*)();
    static TKeyboardModifiers KeyboardModifiers;
    // The folder the gallery loader, started at construction, reads
    // (TKestraneMenuImageLoaderThread::GalleryFolder); tests replace it.
    using TGalleryFolder = QString (*)();
    static TGalleryFolder GalleryFolder;

    // The menu's factory, as TKestraneSystem keeps it.
    static void CreateMenuView(QWidget *AParent, IntfPtr<IKestraneViewMenu> &AMenu);

    // The widgets and tiles.
    TTileControl *TileControlMenu = nullptr;
    TActivityIndicator *ActivityIndicator = nullptr;
    TTileGroup *TileControlGroupModules = nullptr;
    TTileGroup *TileControlGroupAuxiliary = nullptr;
    TTileGroup *TileControlGroupService = nullptr;
    TTileItem *TileControlItemExit = nullptr;
    TTileItem *TileControlItemCheckIn = nullptr;
    TTileItem *TileControlItemContact = nullptr;
    TTileItem *TileControlItemKeyboard = nullptr;
    TTileItem *TileControlItemModuleBooking = nullptr;
    TTileItem *TileControlItemModuleCashier = nullptr;
    TTileItem *TileControlItemModuleMarketing = nullptr;
    TTileItem *TileControlItemModuleManagement = nullptr;
    TTileItem *TileControlItemModuleSetup = nullptr;
    TTileItem *TileControlItemModuleReports = nullptr;
    TTileItem *TileControlItemModuleNightAudit = nullptr;
    TTileItem *TileControlItemModuleNewVersion = nullptr;
    TTileItem *TileControlItemOrvantaEmail = nullptr;
    std::array<TTileItem *, KestraneCustomTileCount> TileControlItemCustom{};
    // The contact tile's gallery pictures.
    std::vector<QImage> ImageCollectionContact;
    TClockTimer UpdateTimer;

    // The menu's 48 x 48 pictures, white on transparent, by index: exit 0, booking 1, cashier 2,
    // marketing 3, management 4, hotel setup 5, reports 6, night audit 7, new version 8,
    // login 9, keyboard 11, mail 12 (10 is unused: a blank picture).
    static constexpr int GlyphSize = 48;
    static QPixmap MenuGlyph(int AIndex);

    // The tile of an item code; none for codes without a tile.
    TTileItem *ItemTile(uint8_t AItem) const;

    // Handlers of the tiles (public for the tests).
    void TileControlItemClick(TTileItem *ASender);
    void TileControlItemCustomClick(TTileItem *ASender);
    // Opens a new mail in the mail program: a general mail from the logged-in hotel (its
    // sender name and address by the shared mail rules), handed over as this program's.
    void TileControlItemOrvantaEmailClick(TTileItem *ASender);
    // How the mail tile hands its mail over (TModuleComCL::OpenOrvantaEmail); tests replace it.
    using TOpenMail = bool (*)(QWidget *AMainform, const TOrvantaMailCommunicationParams &AParams);
    static TOpenMail OpenMail;
    // The tile under the mouse changed (the tile control's hot-tile event). A fade running on
    // the old or the new tile is broken off, and its pictures go on after a full interval on
    // the one shown (they never stop for good). A small tile gets its
    // first text as a hint after HintPause, at its bottom-left corner 2 pixels below, and keeps
    // it for HideHintPause; while a hint is shown it moves at once to the next small tile; any
    // other tile, or none, hides it.
    void TileControlMenuMouseMove(TTileItem *AOld, TTileItem *ANew);
    void TimerHintTimer();
    static constexpr int64_t HintPause = 500;
    static constexpr int64_t HideHintPause = 5000;
    THintPopup *Hint = nullptr;

    // Handles a key as the menu's key preview does; true when it was consumed.
    bool FormKeyDown(uint16_t &AKey, TShiftState AShift);

protected:
    ~TFormMenu() override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    // The login frame at the menu's left, subscribed to; its work area is the program tiles'
    // rows.
    void CreateLoginFrame();
    void SetLoginWorkArea();
    void BuildTiles();
    void ColorTiles();
    void SendItem(uint8_t AItem, int ATag);
    void WatchKeys(QObject *AObject);
    void UpdateContactTile();
    void AddGalleryPicture(const std::vector<QImage> &AFrames);
    void ShowHintAt(TTileItem *AItem);
    void AdjustSize();
    void HideHint();

    IntfPtr<IKestraneViewLogin> FKestraneLogin;
    std::array<TTileItem *, KestraneMenuItemCount> FCommandMap{};
    std::unique_ptr<TKestraneMenuImageLoaderThread> FImageLoaderThread;
    bool FFinalized = false;
    bool FOwned = false;
    TTileItem *FHotItem = nullptr;
    TTileItem *FHintItem = nullptr;
    bool FHintVisible = false;
    std::unique_ptr<TKestraneSubscribers<IKestraneMenuNotification>> FSubscribers;
    IntfPtr<IKestraneApplication> FKestraneApplication;
    TClockTimer TimerHint;
    std::unique_ptr<TKestraneMenuPrinterCheck> FPrinterCheck;
};
