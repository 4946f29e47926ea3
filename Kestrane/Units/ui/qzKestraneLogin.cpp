/*
 * Builds the login panel and carries messages between its fields and the rest of the application.
 * An edit goes from a widget's signal or from eventFilter to Report, which tells the subscribers
 * the field and the reason; changes in the model come back through OnModelChange and are written
 * into the widgets. While BeginUpdate is in force Report stays silent, so code can fill fields
 * unheard. The user is picked in a combo box or from tiles, and a tile click works by writing that
 * same combo box. Initialize connects the panel to the application and the model, and Finalize
 * undoes this.
 */
#include "Kestrane/Units/ui/qzKestraneLogin.h"

#include "Kestrane/Units/ui/qzKestranePinPad.h"

#include "business/HotelSetupTX.h"
#include "platform/core/Conversions.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"
#include "platform/ui/Font.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QValidator>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// The top byte is alpha, as SetGroupColor reads the value with fromRgba: 0x20 is 32 of 255, a
// light tint over what lies behind.
constexpr QRgb LoginGroupColor = 0x206A5C50;
constexpr QRgb HeaderGroupColor = 0x208E7B6C;
constexpr uint8_t NoField = 0xFF;

// Accepts the texts that begin one of the combo box's items.
class TItemPrefixValidator : public QValidator
{
public:
    explicit TItemPrefixValidator(QComboBox *ACombo) : QValidator(ACombo), m_combo(ACombo) {}

    // The line edit refuses a keystroke that makes the text Invalid, so just the beginnings of
    // items can be typed: with the item "Front", "fr" passes and "fx" does not. Empty text is
    // accepted so that the field can be cleared; without items nothing else is.
    State validate(QString &AInput, int &) const override
    {
        if (AInput.isEmpty())
            return Acceptable;
        for (int i = 0; i < m_combo->count(); ++i) {
            const QString item = m_combo->itemText(i);
            if (item.compare(AInput, Qt::CaseInsensitive) == 0)
                return Acceptable;
            if (item.startsWith(AInput, Qt::CaseInsensitive))
                return Intermediate;
        }
        return Invalid;
    }

private:
    QComboBox *m_combo;
};

QFont FontOf(const QString &AName, int AHeight)
{
    TFont font;
    font.Name = AName;
    font.Height = AHeight;
    return font.ToQFont();
}

void SetGroupColor(QWidget *AGroup, QRgb AColor)
{
    AGroup->setAutoFillBackground(true);
    QPalette palette = AGroup->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AColor));
    palette.setColor(QPalette::WindowText, Qt::white);
    AGroup->setPalette(palette);
}

QWidget *FieldRow(QWidget *AParent, const QString &ACaption, QWidget *AEditor)
{
    auto *row = new QWidget(AParent);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    auto *label = new QLabel(ACaption, row);
    // The buddy makes the & letter of the caption move the focus to the editor.
    label->setBuddy(AEditor);
    layout->addWidget(label);
    AEditor->setParent(row);
    layout->addWidget(AEditor);
    return row;
}

} // namespace

// ----- TKestraneTileBar

void TKestraneTileBar::mousePressEvent(QMouseEvent *AEvent)
{
    // A right press ends here: TTileBar does not see it, and accepting it keeps it from the parent
    // widget. mouseReleaseEvent does the same, so the base class does not get a release without
    // its press.
    if (AEvent->button() == Qt::RightButton) {
        AEvent->accept();
        return;
    }
    TTileBar::mousePressEvent(AEvent);
}

void TKestraneTileBar::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::RightButton) {
        AEvent->accept();
        return;
    }
    TTileBar::mouseReleaseEvent(AEvent);
}

// ----- TKestraneLoginComboBox

TKestraneLoginComboBox::TKestraneLoginComboBox(QWidget *AParent) : QComboBox(AParent)
{
    // Must come first, as it creates the line edit that the following calls use.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Qt's own completer would compete with CompleteInline over the typed text.
    setCompleter(nullptr);
    lineEdit()->setValidator(new TItemPrefixValidator(this));
    // textEdited fires for the user's typing but not for setText, so the completion does not call
    // itself.
    connect(lineEdit(), &QLineEdit::textEdited, this, &TKestraneLoginComboBox::CompleteInline);
    setCurrentIndex(-1);
}

// Fills in the rest of the first item that begins with the typed text and leaves the added part
// selected, so the next key replaces it. With the item "Front", typing "f" shows "Front" with
// "ront" selected; a following "r" replaces that and gives "Fr", which is completed again.
void TKestraneLoginComboBox::CompleteInline(const QString &AText)
{
    const qsizetype typed = AText.size();
    // Completes only when the text is longer than after the last edit. Backspace on the selected
    // rest leaves just what was typed, and without this test the rest would come straight back.
    const bool grew = typed > m_editedLength;
    m_editedLength = typed;
    if (!grew || AText.isEmpty())
        return;
    for (int i = 0; i < count(); ++i) {
        const QString item = itemText(i);
        if (item.startsWith(AText, Qt::CaseInsensitive)) {
            if (item != AText)
                lineEdit()->setText(item);
            // Starts at the item's end with a negative length, 1 - 5 = -4 for "f" and "Front", so
            // the cursor lands right after the typed text.
            lineEdit()->setSelection(int(item.size()), int(typed - item.size()));
            return;
        }
    }
}

// Finds the item the text stands for. An exact match, ignoring case, goes before the first item
// that merely starts with the text, so "Ann" is found even when "Anna" comes earlier. Empty or
// unknown text gives -1.
int TKestraneLoginComboBox::ShownIndex() const
{
    const QString text = currentText();
    if (text.isEmpty())
        return -1;
    const int exact = findText(text, Qt::MatchFixedString);
    if (exact >= 0)
        return exact;
    for (int i = 0; i < count(); ++i)
        if (itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

void TKestraneLoginComboBox::focusOutEvent(QFocusEvent *AEvent)
{
    // Leaving the field commits the item its text stands for, also when just upper and lower case
    // differ from the item's text. This comes before the base class handles the loss of focus.
    const int shown = ShownIndex();
    if (!currentText().isEmpty() && (shown != currentIndex() || itemText(shown) != currentText()))
        setCurrentIndex(shown);
    QComboBox::focusOutEvent(AEvent);
}

// ----- TFrameLogin

TFrameLogin::TFrameLogin(QWidget *AParent)
    : qzInterfacedClasses::TFrame(AParent),
      FSubscribers(std::make_unique<TKestraneSubscribers<IKestraneLoginNotification>>())
{
    setObjectName(QStringLiteral("FrameLogin"));
    setFixedWidth(FrameWidth);
    setFont(FontOf(QStringLiteral("Segoe UI"), -13));

    auto *frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);

    auto *header = new QLabel(QStringLiteral("Login"), this);
    header->setObjectName(QStringLiteral("LayoutGroupHeader"));
    header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->setContentsMargins(8, 6, 8, 6);
    SetGroupColor(header, HeaderGroupColor);
    frameLayout->addWidget(header);

    auto *login = new QWidget(this);
    login->setObjectName(QStringLiteral("LayoutGroupLogin"));
    SetGroupColor(login, LoginGroupColor);
    auto *loginLayout = new QVBoxLayout(login);
    loginLayout->setContentsMargins(0, 0, 0, 0);
    loginLayout->setSpacing(0);
    frameLayout->addWidget(login, 1);

    auto *fields = new QWidget(login);
    fields->setObjectName(QStringLiteral("LayoutGroupFields"));
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(30, 30, 30, 10);
    fieldsLayout->setSpacing(0);
    loginLayout->addWidget(fields);

    // The four boxes share this wiring: a text change is reported while typing, a change of index
    // as a committed value, and the event filter brings in keys and focus.
    const auto combo = [this](const char *AName, const QString &AHint) {
        auto *box = new TKestraneLoginComboBox(this);
        box->setObjectName(QString::fromLatin1(AName));
        box->lineEdit()->setPlaceholderText(AHint);
        box->installEventFilter(this);
        connect(box, &QComboBox::editTextChanged, this, [this, box] { EditCredentialChange(box); });
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { EditCredentialEditValueChanged(box); });
        return box;
    };
    ComboBoxHotel = combo("ComboBoxHotel", QStringLiteral("(select hotel)"));
    ComboBoxDepartment = combo("ComboBoxDepartment", QStringLiteral("(select department)"));
    ComboBoxUser = combo("ComboBoxUser", QStringLiteral("(enter user name)"));
    ComboBoxProject = combo("ComboBoxProject", QStringLiteral("(select project)"));
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setPlaceholderText(QStringLiteral("(enter password)"));
    connect(EditPassword, &QLineEdit::textChanged, this, [this] { EditCredentialChange(EditPassword); });
    // editingFinished comes with Enter or on loss of focus, which is when the password counts as
    // committed.
    connect(EditPassword, &QLineEdit::editingFinished, this, [this] { EditCredentialEditValueChanged(EditPassword); });

    // FItems is indexed by field number and holds the whole row, so SetFieldVisible hides caption
    // and editor in one step.
    FItems[klfHotel] = FieldRow(fields, QStringLiteral("&Hotel:"), ComboBoxHotel);
    FItems[klfDepartment] = FieldRow(fields, QStringLiteral("&Department:"), ComboBoxDepartment);
    fieldsLayout->addWidget(FItems[klfHotel]);
    fieldsLayout->addWidget(FItems[klfDepartment]);
    LayoutGroupUserFields = new QWidget(fields);
    LayoutGroupUserFields->setObjectName(QStringLiteral("LayoutGroupUserFields"));
    auto *userLayout = new QVBoxLayout(LayoutGroupUserFields);
    userLayout->setContentsMargins(0, 0, 0, 0);
    userLayout->setSpacing(0);
    FItems[klfUser] = FieldRow(LayoutGroupUserFields, QStringLiteral("&User:"), ComboBoxUser);
    FItems[klfProject] = FieldRow(LayoutGroupUserFields, QStringLiteral("P&roject:"), ComboBoxProject);
    FItems[klfPassword] = FieldRow(LayoutGroupUserFields, QStringLiteral("&Password:"), EditPassword);
    userLayout->addWidget(FItems[klfUser]);
    userLayout->addWidget(FItems[klfProject]);
    userLayout->addWidget(FItems[klfPassword]);
    fieldsLayout->addWidget(LayoutGroupUserFields);
    FItems[klfProject]->hide();
    ComboBoxProject->setEnabled(false);

    LayoutItemUserList = new QWidget(login);
    LayoutItemUserList->setObjectName(QStringLiteral("LayoutItemUserList"));
    auto *tileLayout = new QVBoxLayout(LayoutItemUserList);
    tileLayout->setContentsMargins(30, 0, 30, 0);
    TileBarUserList = new TKestraneTileBar(LayoutItemUserList);
    TileBarUserList->setObjectName(QStringLiteral("TileBarUserList"));
    TileBarUserList->SetTransparent(true);
    TileBarUserList->SetCenterVert(false);
    TileBarUserList->SetItemHeight(40);
    TileBarUserList->SetItemWidth(120);
    TileBarUserList->SetFocusedColor(0xFFAC59);
    TileBarUserList->installEventFilter(this);
    TileBarUserList->OnItemCheck = [this](TTileItem *AItem) { TileBarUserListItemCheck(AItem); };
    TileBarUserListUsers = TileBarUserList->CreateGroup();
    tileLayout->addWidget(TileBarUserList);
    loginLayout->addWidget(LayoutItemUserList, 1);
    LayoutItemUserList->hide();

    auto *footer = new QWidget(login);
    footer->setObjectName(QStringLiteral("LayoutGroupFooter"));
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(30, 4, 30, 8);
    LayoutLabelItemDato = new QLabel(footer);
    LayoutLabelItemDato->setObjectName(QStringLiteral("LayoutLabelItemDato"));
    LayoutLabelItemVersion = new QLabel(footer);
    LayoutLabelItemVersion->setObjectName(QStringLiteral("LayoutLabelItemVersion"));
    // A version text wider than the frame goes on in a second line instead of being cut off.
    LayoutLabelItemVersion->setWordWrap(true);
    footerLayout->addWidget(LayoutLabelItemDato);
    footerLayout->addWidget(LayoutLabelItemVersion);
    loginLayout->addStretch(0);
    loginLayout->addWidget(footer);

    LayoutGroupInfo = new QWidget(this);
    LayoutGroupInfo->setObjectName(QStringLiteral("LayoutGroupInfo"));
    auto *infoLayout = new QVBoxLayout(LayoutGroupInfo);
    infoLayout->setContentsMargins(8, 4, 8, 8);
    MemoInfo = new QPlainTextEdit(LayoutGroupInfo);
    MemoInfo->setObjectName(QStringLiteral("MemoInfo"));
    MemoInfo->setFont(FontOf(QStringLiteral("Consolas"), -11));
    MemoInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    infoLayout->addWidget(MemoInfo);
    frameLayout->addWidget(LayoutGroupInfo, 1);
    LayoutGroupInfo->hide();

    TimerResetComboEditSelection.SetInterval(ResetSelectionInterval);
    TimerResetComboEditSelection.OnTimer = [this] { TimerResetComboEditSelectionTimer(); };
}

TFrameLogin::~TFrameLogin()
{
    if (!FFinalized)
        Finalize();
    // The pad's parent is the window, not this frame, so Qt would not free it along with the
    // frame.
    delete FFormKeyboard.data();
}

void TFrameLogin::Initialize(IKestraneApplication *AApplication)
{
    FFinalized = false;
    KestraneAssert(AApplication != nullptr, "Initialize without an application");
    if (!AApplication)
        return;
    // Finalize drops the subscriber list, so a frame used again after it needs a new one.
    if (!FSubscribers)
        FSubscribers = std::make_unique<TKestraneSubscribers<IKestraneLoginNotification>>();
    FKestraneApplication = AApplication;
    AApplication->Subscribe(static_cast<IKestraneApplicationNotification *>(this));
    IntfPtr<IKestraneModel> model;
    AApplication->GetModel(model);
    FKestraneModel = model;
    if (model)
        model->Subscribe(static_cast<IKestraneModelNotification *>(this));
    // Without the lock the clearing below would reach the subscribers as if the user had edited
    // the fields.
    BeginUpdate();
    ComboBoxHotel->clear();
    ComboBoxDepartment->clear();
    ComboBoxUser->clear();
    ComboBoxProject->clear();
    EditPassword->clear();
    MemoInfo->clear();
    EndUpdate();
    SetFooter();
}

void TFrameLogin::SetFooter()
{
    LayoutLabelItemDato->setText(QStringLiteral("Date: ") + DateToStr(THotelSetupTX::SystemDateGet()));
    // A setting of blanks counts as missing, and KestraneFileVersion supplies the text instead.
    QString version = THotelSetupTX::Setting(TSetting::hsSEVersionNumber).trimmed();
    if (version.isEmpty())
        version = KestraneFileVersion();
    LayoutLabelItemVersion->setText(QStringLiteral("Version: ") + version + QStringLiteral(" DbVer: ") +
                                    THotelSetupTX::Setting(TSetting::hsDatabaseVersionNumber));
}

// Takes the frame out of service until the next Initialize. The subscribers are told first, so
// that they can unsubscribe, then the application and the model are let go. Subscribers still left
// at the end are counted and reported on stderr before the list is dropped.
void TFrameLogin::Finalize()
{
    TimerResetComboEditSelection.Stop();
    if (FSubscribers)
        KestraneNotify(*FSubscribers, [this](IKestraneLoginNotification *ASubscriber) {
            ASubscriber->OnLoginEvent(this, keReleased);
        });
    // The local copy is used because Unsubscribe can lead back to OnApplicationEvent, which resets
    // the member on kaeUnsubscribed.
    if (const IntfPtr<IKestraneApplication> application = FKestraneApplication) {
        application->Unsubscribe(static_cast<IKestraneApplicationNotification *>(this));
        FKestraneApplication.reset();
    }
    if (const IntfPtr<IKestraneModel> model = FKestraneModel) {
        model->Unsubscribe(static_cast<IKestraneModelNotification *>(this));
        FKestraneModel.reset();
    }
    const int count = FSubscribers ? FSubscribers->GetSubscriberCount() : 0;
    KestraneAssert(count == 0, "The login view is finalized with active subscribers");
    if (count > 0) {
        const QByteArray line =
            QStringLiteral("%1 destructing with %2 active subjects\n").arg(ClassName()).arg(count).toUtf8();
        std::fputs(line.constData(), stderr);
    }
    FSubscribers.reset();
    FFinalized = true;
}

void TFrameLogin::Subscribe(IKestraneLoginNotification *ASubscriber)
{
    KestraneAssert(FSubscribers != nullptr, "Subscribe after the login view was finalized");
    if (FSubscribers)
        FSubscribers->Subscribe(ASubscriber);
}

void TFrameLogin::Unsubscribe(IKestraneLoginNotification *ASubscriber)
{
    // After Finalize there is no list left; a late call is quietly ignored here, whereas Subscribe
    // asserts.
    if (FSubscribers)
        FSubscribers->Unsubscribe(ASubscriber);
}

void TFrameLogin::BeginUpdate()
{
    // Calls nest, and Report speaks again once each has had its EndUpdate. Reports withheld
    // meanwhile are not sent later.
    ++FLockUpdateCount;
}

void TFrameLogin::EndUpdate()
{
    KestraneAssert(FLockUpdateCount > 0, "EndUpdate without BeginUpdate");
    // The count must not fall below 0: from -1 the next BeginUpdate would reach 0 and lock
    // nothing.
    if (FLockUpdateCount > 0)
        --FLockUpdateCount;
}

void TFrameLogin::SetWorkArea(const TRect &ARect)
{
    KestraneAssert(parentWidget() != nullptr, "SetWorkArea on a login view without parent");
    if (parentWidget() == nullptr)
        return;
    // Top and Bottom are measured in the frame's own height: at a height of 900, a Top of 40 and a
    // Bottom of 860 give margins of 40 each. The bottom margin comes from the present height, so
    // it does not follow a later resize. Left and right are not used.
    setContentsMargins(0, ARect.Top, 0, height() - ARect.Bottom);
}

bool TFrameLogin::ShowKeyboard(bool AShow)
{
    if (AShow) {
        if (!FFormKeyboard)
            FFormKeyboard = new TFormKeyboardPinPad(window());
        // The negative x puts the pad outside the frame, to its left with PinPadGap pixels
        // between, level with the top of the work area.
        QPoint position = mapToGlobal(QPoint(-FFormKeyboard->width() - PinPadGap, contentsMargins().top()));
        if (QScreen *screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            // QRect::right() is the last pixel inside, hence the + 1: on an area from 0 to 1919 a
            // pad 300 wide may start at 1620 at most. When the pad is wider than the area,
            // std::max keeps the upper limit from falling below the lower one, as std::clamp
            // requires.
            position.setX(std::clamp(position.x(), area.left(), std::max(area.left(), area.right() + 1 - FFormKeyboard->width())));
            position.setY(std::clamp(position.y(), area.top(), std::max(area.top(), area.bottom() + 1 - FFormKeyboard->height())));
        }
        FFormKeyboard->PlaceAt(position);
        FFormKeyboard->show();
    } else if (FFormKeyboard) {
        FFormKeyboard->hide();
    }
    return AShow;
}

// Switches between the user fields and the tile list. Project and password sit in the same group
// as the user box, so list mode takes them off the screen as well. SetFieldItems calls this with
// the unchanged mode to have the tiles rebuilt.
void TFrameLogin::SetUserMode(TKestraneLoginUserMode AMode)
{
    FUserMode = AMode;
    if (AMode == TKestraneLoginUserMode::sluModeUserPassword) {
        LayoutItemUserList->hide();
        LayoutGroupUserFields->show();
    } else {
        LayoutGroupUserFields->hide();
        LayoutItemUserList->show();
        // The fields group gives back the room of the hidden user fields before the frame
        // lays out again, so the list stands right under the department field.
        for (QWidget *group : {LayoutGroupUserFields->parentWidget(), LayoutItemUserList->parentWidget()}) {
            group->layout()->invalidate();
            group->layout()->activate();
        }
        layout()->activate();
        BuildUserTiles();
    }
}

void TFrameLogin::SetUserTileWidth()
{
    // Half the width less two indents: at a width of 400 and an indent of 10 a tile gets 200 - 20
    // = 180.
    TileBarUserList->SetItemWidth(TileBarUserList->contentsRect().width() / 2 - 2 * TileBarUserList->IndentHorz());
}

void TFrameLogin::BuildUserTiles()
{
    TileBarUserList->BeginUpdate();
    TileBarUserListUsers->Clear();
    // The tiles copy the texts of ComboBoxUser and carry no key; a click finds its user again by
    // caption.
    for (int i = 0; i < ComboBoxUser->count(); ++i) {
        TTileItem *tile = TileBarUserListUsers->CreateItem(TTileItemSize::tisLarge);
        tile->SetText1(TTileItemText{ComboBoxUser->itemText(i), Qt::AlignCenter, clWhite, false});
        tile->SetGradientBeginColor(0xFF8811);
        tile->SetGradientEndColor(0xFF8811);
        tile->SetBorderColor(0xD76B00);
        tile->OnClick = [this](TTileItem *ASender) { TileBarUserListItemClick(ASender); };
    }
    SetUserTileWidth();
    TileBarUserList->EndUpdate();
}

// The password and unknown numbers give nullptr, by which callers tell that a field has no list of
// items.
TKestraneLoginComboBox *TFrameLogin::ComboOf(uint8_t AField) const
{
    switch (AField) {
    case klfHotel:
        return ComboBoxHotel;
    case klfDepartment:
        return ComboBoxDepartment;
    case klfUser:
        return ComboBoxUser;
    case klfProject:
        return ComboBoxProject;
    default:
        return nullptr;
    }
}

QWidget *TFrameLogin::EditorOf(uint8_t AField) const
{
    if (AField == klfPassword)
        return EditPassword;
    return ComboOf(AField);
}

QWidget *TFrameLogin::ControlOf(uint8_t AField) const
{
    // In list mode focus and enabling go to the tile bar, while the user's text and key still come
    // from ComboBoxUser through ComboOf.
    if (AField == klfUser && FUserMode == TKestraneLoginUserMode::sluModeUserList)
        return TileBarUserList;
    return EditorOf(AField);
}

QWidget *TFrameLogin::ItemOf(uint8_t AField) const
{
    if (AField == klfUser && FUserMode == TKestraneLoginUserMode::sluModeUserList)
        return LayoutItemUserList;
    return AField < 5 ? FItems[AField] : nullptr;
}

void TFrameLogin::GetFieldText(uint8_t AField, QString &AText)
{
    if (AField == klfPassword)
        AText = EditPassword->text();
    else if (const QComboBox *box = ComboOf(AField))
        AText = box->currentText();
    else
        AText.clear();
}

void TFrameLogin::SetFieldText(uint8_t AField, const QString &AText)
{
    if (AField == klfPassword) {
        EditPassword->setText(AText);
    } else if (QComboBox *box = ComboOf(AField)) {
        // Text that matches no item, ignoring case, leaves the choice as it was; empty text clears
        // it through index -1.
        const int index = box->findText(AText, Qt::MatchFixedString);
        if (index >= 0 || AText.isEmpty())
            box->setCurrentIndex(index);
    }
    update();
}

// Gives -1 when nothing is chosen and for the password, which has no key. The key belongs to
// currentIndex, so text typed but not yet committed does not count.
int TFrameLogin::GetFieldKey(uint8_t AField)
{
    const QComboBox *box = ComboOf(AField);
    if (box == nullptr || box->currentIndex() < 0)
        return -1;
    return box->currentData().toInt();
}

void TFrameLogin::SetFieldKey(uint8_t AField, int AKey)
{
    QComboBox *box = ComboOf(AField);
    if (box == nullptr)
        return;
    // findData also gives -1 for a key that is not in the list, so an unknown key clears the
    // choice. A changed index is reported like a user's commit unless BeginUpdate is in force.
    box->setCurrentIndex(AKey == -1 ? -1 : box->findData(AKey));
    update();
}

bool TFrameLogin::GetFieldItems(uint8_t AField, TStrings *AItems)
{
    KestraneAssert(AItems != nullptr, "GetFieldItems without a list");
    if (AItems == nullptr)
        return false;
    AItems->Clear();
    // The key travels as the object of its string; SetFieldItems turns it back with
    // KestraneObjectToKey.
    if (const QComboBox *box = ComboOf(AField))
        for (int i = 0; i < box->count(); ++i)
            AItems->AddObject(box->itemText(i), KestraneKeyToObject(box->itemData(i).toInt()));
    return AItems->Count() > 0;
}

void TFrameLogin::SetFieldItems(uint8_t AField, TStrings *AItems)
{
    if (AField == klfProject) {
        TKestraneProjectItems items;
        if (AItems != nullptr)
            for (int i = 0; i < AItems->Count(); ++i)
                items.push_back(TKestraneProjectItem{clDefault, AItems->Strings(i), KestraneObjectToKey(AItems->Objects(i))});
        SetProjectItems(klfProject, items);
        return;
    }
    QComboBox *box = AField <= klfUser ? ComboOf(AField) : nullptr;
    if (box == nullptr)
        return;
    BeginUpdate();
    box->clear();
    if (AItems != nullptr)
        for (int i = 0; i < AItems->Count(); ++i)
            box->addItem(AItems->Strings(i), KestraneObjectToKey(AItems->Objects(i)));
    // Qt selects the first item added to an empty combo box, so the choice is taken back here,
    // still under the lock.
    box->setCurrentIndex(-1);
    EndUpdate();
    // The tiles are copies of this list, so list mode has to build them anew.
    if (AField == klfUser)
        SetUserMode(FUserMode);
}

void TFrameLogin::SetProjectItems(uint8_t AField, const TKestraneProjectItems &AItems)
{
    KestraneAssert(AField == klfProject, "SetProjectItems for a field other than the project");
    if (AField != klfProject)
        return;
    BeginUpdate();
    ComboBoxProject->clear();
    for (const TKestraneProjectItem &item : AItems)
        ComboBoxProject->addItem(item.Name, item.Key);
    ComboBoxProject->setCurrentIndex(-1);
    EndUpdate();
}

bool TFrameLogin::HasFieldItems(uint8_t AField)
{
    const QComboBox *box = ComboOf(AField);
    return box != nullptr && box->count() > 0;
}

bool TFrameLogin::GetFieldEnabled(uint8_t AField)
{
    const QWidget *control = ControlOf(AField);
    return control != nullptr && control->isEnabled();
}

void TFrameLogin::SetFieldEnabled(uint8_t AField, bool AEnabled)
{
    if (QWidget *control = ControlOf(AField))
        control->setEnabled(AEnabled);
}

bool TFrameLogin::GetFieldVisible(uint8_t AField)
{
    const QWidget *item = ItemOf(AField);
    // isHidden asks for the item's own state, so the answer does not depend on the frame being on
    // screen.
    return item != nullptr && !item->isHidden();
}

void TFrameLogin::SetFieldVisible(uint8_t AField, bool AVisible)
{
    QWidget *item = ItemOf(AField);
    if (item == nullptr)
        return;
    // Hiding a row that has the focus makes Qt move the focus on; the lock holds back the reports
    // this would cause.
    BeginUpdate();
    item->setVisible(AVisible);
    EndUpdate();
}

bool TFrameLogin::FocusField(uint8_t AField, bool AOnlyEmpty)
{
    // Tries the five fields in a ring from AField on: starting at 3 the order is 3, 4, 0, 1, 2.
    // Hidden, disabled and, with AOnlyEmpty, filled fields are passed over; false means that none
    // was left to take the focus.
    for (int step = 0; step < 5; ++step) {
        const uint8_t field = uint8_t((AField + step) % 5);
        if (!GetFieldVisible(field))
            continue;
        if (AOnlyEmpty) {
            QString text;
            GetFieldText(field, text);
            if (!text.isEmpty())
                continue;
        }
        QWidget *control = ControlOf(field);
        if (control != nullptr && control->isEnabled() && control->focusPolicy() != Qt::NoFocus) {
            control->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

bool TFrameLogin::FocusFirstField()
{
    return FocusField(klfHotel, true);
}

void TFrameLogin::AddInfoLine(const QString &ALine, bool ACaretToStart)
{
    MemoInfo->appendPlainText(ALine);
    if (ACaretToStart) {
        QTextCursor cursor = MemoInfo->textCursor();
        cursor.setPosition(0);
        MemoInfo->setTextCursor(cursor);
    }
}

void TFrameLogin::OnModelEvent(IKestraneModel *AModel, uint8_t AEvent)
{
    if (AEvent != kmeReleased)
        return;
    if (AModel != nullptr)
        AModel->Unsubscribe(static_cast<IKestraneModelNotification *>(this));
    // The pointer is dropped with the released model; the tile click and the login event test it
    // before use.
    FKestraneModel.reset();
}

// Copies the changed value from the model into its field. There is no lock, so a real change is
// reported to the subscribers in turn; a value the field already holds causes no change signal,
// which ends the round trip.
void TFrameLogin::OnModelChange(IKestraneModel *AModel, TKestraneModelChange AChange)
{
    switch (AChange) {
    case TKestraneModelChange::smChangeHotel:
        SetFieldKey(klfHotel, AModel->GetHotelKey());
        break;
    case TKestraneModelChange::smChangeDepartment:
        SetFieldKey(klfDepartment, AModel->GetDepartmentKey());
        break;
    case TKestraneModelChange::smChangeUser:
        SetFieldKey(klfUser, AModel->GetUserKey());
        break;
    case TKestraneModelChange::smChangeProject:
        SetFieldKey(klfProject, AModel->GetProjectKey());
        break;
    case TKestraneModelChange::smChangePassword: {
        QString password;
        AModel->GetPassword(password);
        SetFieldText(klfPassword, password);
        break;
    }
    }
}

void TFrameLogin::OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent)
{
    switch (AEvent) {
    case kaeUnsubscribed:
        FKestraneApplication.reset();
        break;
    case kaeFinalizing:
        if (AApplication != nullptr)
            AApplication->Unsubscribe(static_cast<IKestraneApplicationNotification *>(this));
        break;
    case kaeLoggedIn:
        MemoInfo->clear();
        LayoutGroupInfo->setVisible(FKestraneModel && FKestraneModel->IsMasterLogin());
        break;
    case kaeLoggedOut:
        LayoutGroupInfo->hide();
        break;
    default:
        break;
    }
}

uint8_t TFrameLogin::FieldOf(QObject *ASender) const
{
    // The tile bar stands for the user field in either mode; the loop below finds the editors, and
    // any other sender throws.
    if (ASender == TileBarUserList)
        return klfUser;
    for (uint8_t field = 0; field < 5; ++field)
        if (ASender != nullptr && ASender == EditorOf(field))
            return field;
    throw Exception(QStringLiteral("Invalid credential control: %1").arg(ASender != nullptr ? ASender->objectName() : QString()));
}

void TFrameLogin::Report(QObject *ASender, uint8_t AReason)
{
    // Looked up before the lock is tested, so an unknown sender throws even while reports are held
    // back.
    const uint8_t field = FieldOf(ASender);
    if (FLockUpdateCount > 0 || !FSubscribers)
        return;
    KestraneNotifyForward(*FSubscribers, [this, field, AReason](IKestraneLoginNotification *ASubscriber) {
        ASubscriber->OnLoginFieldChange(this, field, AReason);
    });
}

void TFrameLogin::EditCredentialEnter(QObject *ASender)
{
    Report(ASender, kfrEntered);
}

void TFrameLogin::EditCredentialExit(QObject *ASender)
{
    // Called for its exception alone: an unknown sender is turned away before the timer and
    // FActiveCombo change.
    FieldOf(ASender);
    // The timer stops before FActiveCombo is cleared, since its handler asserts that there is an
    // active box.
    TimerResetComboEditSelection.Stop();
    FActiveCombo = nullptr;
    Report(ASender, kfrLeft);
}

void TFrameLogin::EditCredentialChange(QObject *ASender)
{
    Report(ASender, kfrTextChanged);
}

void TFrameLogin::EditCredentialEditValueChanged(QObject *ASender)
{
    Report(ASender, kfrValueCommitted);
}

bool TFrameLogin::ComboBoxCredentialKeyDown(QComboBox *ASender, int AKey)
{
    // Each key restarts the wait, so the timer fires after a pause in typing.
    TimerResetComboEditSelection.Stop();
    TimerResetComboEditSelection.Start();
    FActiveCombo = ASender;
    if (AKey != Qt::Key_Return && AKey != Qt::Key_Enter)
        return false;
    // The cast relies on eventFilter being installed on no combo boxes but those created as
    // TKestraneLoginComboBox.
    const auto *box = static_cast<TKestraneLoginComboBox *>(ASender);
    const int index = box->ShownIndex();
    // Enter commits what the text stands for, as leaving the box does. The text is compared too,
    // so that a partly typed name becomes the item's full text even when the index stays the same.
    if (index != ASender->currentIndex() || (index >= 0 && ASender->currentText() != ASender->itemText(index)))
        ASender->setCurrentIndex(index);
    if (index < 0)
        ASender->setEditText(QString());
    // Committing may have moved the focus already (the model focuses the field it wants filled
    // next): Enter then moves it no further.
    if (ASender->hasFocus())
        focusNextChild();
    // Makes eventFilter swallow Enter; other keys go on to the box.
    return true;
}

void TFrameLogin::TimerResetComboEditSelectionTimer()
{
    TimerResetComboEditSelection.Stop();
    KestraneAssert(FActiveCombo != nullptr, "The selection reset fired without an active combo box");
    if (!FActiveCombo)
        return;
    // After the pause the whole text is selected, so the next key starts a new entry instead of
    // adding to the old one. A box that has lost the focus is left alone.
    if (FActiveCombo->hasFocus()) {
        FActiveCombo->lineEdit()->selectAll();
        FActiveCombo->update();
    }
}

void TFrameLogin::TileBarUserListItemClick(TTileItem *ASender)
{
    // SetChecked can raise OnItemCheck, which leads back here; while the counter is above 0
    // TileBarUserListItemCheck ignores it.
    ++FUserKestraneClickLock;
    for (int i = 0; i < TileBarUserListUsers->Count(); ++i)
        TileBarUserListUsers->Item(i)->SetChecked(false);
    const QString name = ASender->Text1().Caption;
    QString modelUser;
    if (FKestraneModel)
        FKestraneModel->GetUserName(modelUser);
    // A click on the user the model already has takes the choice back and empties the password.
    if (FKestraneModel && modelUser.compare(name, Qt::CaseInsensitive) == 0) {
        SetFieldKey(klfUser, -1);
        SetFieldText(klfPassword, QString());
    } else {
        SetFieldText(klfUser, name);
        // Writing the user field reports a commit, during which a subscriber may log in. The model
        // is therefore asked afresh, and the tile is checked only if the login is for its name.
        if (FKestraneModel && FKestraneModel->GetLoggedIn()) {
            FKestraneModel->GetUserName(modelUser);
            if (modelUser.compare(name, Qt::CaseInsensitive) == 0)
                ASender->SetChecked(true);
        }
    }
    --FUserKestraneClickLock;
}

void TFrameLogin::TileBarUserListItemCheck(TTileItem *ASender)
{
    if (FUserKestraneClickLock == 0)
        TileBarUserListItemClick(ASender);
}

bool TFrameLogin::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::FocusIn:
        // Entering and leaving are reported for the hotel box and the tile bar alone.
        if (AWatched == ComboBoxHotel || AWatched == TileBarUserList)
            EditCredentialEnter(AWatched);
        break;
    case QEvent::FocusOut:
        if (AWatched == ComboBoxHotel || AWatched == TileBarUserList)
            EditCredentialExit(AWatched);
        break;
    case QEvent::Resize:
        // The tile width is derived from the bar's width, so it has to be worked out again after a
        // resize.
        if (AWatched == TileBarUserList)
            SetUserTileWidth();
        break;
    case QEvent::KeyPress:
        if (auto *box = qobject_cast<QComboBox *>(AWatched))
            if (ComboBoxCredentialKeyDown(box, static_cast<QKeyEvent *>(AEvent)->key()))
                return true;
        break;
    default:
        break;
    }
    return qzInterfacedClasses::TFrame::eventFilter(AWatched, AEvent);
}
