/*
 * Keeps a database copy of the defaults compiled into the program and lists those that no
 * HotelSetup row covers. The store step flattens the table and the built-in settings to one text
 * each and rewrites the whole table only when the texts differ. Both sides leave out setting 0 and
 * must keep the same order and format.
 */
#include "business/HotelSetup_DefaultValuesFX.h"

#include "business/HotelSetupKL.h"

#include "schema/tables/HotelSetup_DefaultValuesDef.h"

namespace {

// The built-in defaults as the table holds them: for every setting but the first its
// ordinal, its value name without the first two characters and its default, concatenated.
QString BuiltInText()
{
    // Number, name and default follow one another without separators: ordinal 5 with the name
    // "hsAbc" and the default "1" adds "5Abc1".
    QString text;
    for (std::size_t i = 1; i < HotelSetupSettings.size(); ++i)
        text += QString::number(i) + SettingValueNames[i].mid(2).toString() + HotelSetupSettings[i].Default;
    return text;
}

} // namespace

THotelSetup_DefaultValuesFX::THotelSetup_DefaultValuesFX(TComponent *AOwner, TXState AState)
    : TBaseHotelSetup_DefaultValuesFX(AOwner, AState, StaticClassName())
{
    SetName(ComponentName);
}

void THotelSetup_DefaultValuesFX::SelectPrepared()
{
    SetSelectMode(SelectMode() + TSelectModeSet{TSelectMode::smParam, TSelectMode::smCustom});
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("SelectPrepared"), QStringLiteral("DECLARE @SearchKey NVARCHAR(4000)"));
    // An empty parameter becomes '%%', and LIKE then lets every search key through.
    SelectSQL().Add(QStringLiteral("SET @SearchKey = '%'+ :SearchKey +'%'"));
    SelectSQL().Add(QStringLiteral("SELECT * FROM HotelSetup_DefaultValues HSD WITH (NOLOCK)"));
    SelectSQL().Add(QStringLiteral("  LEFT JOIN HotelSetup HS WITH (NOLOCK) ON HSD.SearchKey = HS.SearchKey"));
    SelectSQL().EndUpdate();
    WhereSQL().Clear();
    // The left join leaves HS.SearchKey null where a setting has no HotelSetup row; the last test
    // keeps just those defaults.
    WhereSQL().Add(QStringLiteral("AND ( ISNULL(@SearchKey, '') = '' OR HSD.SearchKey LIKE @SearchKey) AND "
                                  "HS.SearchKey IS NULL"));
}

void THotelSetup_DefaultValuesFX::StoreDefaultValues()
{
    const QString tag = QStringLiteral("/*THotelSetup_DefaultValuesFX.StoreDefaultValues*/");
    TXState state = TXState::Get(StoreStateName);
    try {
        QString stored;
        {
            // The inner block ends the reading instance before the same state is used to delete
            // and insert.
            TTemporaryInstance<THotelSetup_DefaultValuesFX> rows(state);
            // Sorts by Number, since BuiltInText runs through the ordinals upwards and another row
            // order would look like a change.
            rows->TableDef()->GetItem(THotelSetup_DefaultValuesDef::Number())->SortNumber = 1;
            rows->Open();
            THotelSetup_DefaultValuesAccess &p = *rows->Properties();
            for (TDataSet *data = rows->ActiveDataset(); !data->Eof(); data->Next())
                stored += QString::number(p.Number()) + p.SearchKey() + p.DefaultValue();
        }
        if (stored != BuiltInText()) {
            TBaseQuery remove(nullptr, state);
            remove.SQL().Add(tag + QStringLiteral("DELETE FROM HotelSetup_DefaultValues"));
            remove.ExecSQL();
            TBaseQuery insert(nullptr, state);
            insert.SQL().Add(tag + QStringLiteral("INSERT INTO HotelSetup_DefaultValues (Number, SearchKey, "
                                                  "DefaultValue) VALUES (:Number, :SearchKey, :DefaultValue)"));
            insert.SetPrepared(true);
            for (std::size_t i = 1; i < HotelSetupSettings.size(); ++i) {
                insert.ParamByName(QStringLiteral("Number")).SetAsInteger(static_cast<int32_t>(i));
                insert.ParamByName(QStringLiteral("SearchKey")).SetAsString(SettingValueNames[i].mid(2).toString());
                insert.ParamByName(QStringLiteral("DefaultValue")).SetAsString(HotelSetupSettings[i].Default);
                insert.ExecSQL();
            }
        }
    } catch (...) {
        TXState::Drop(state, false);
        throw;
    }
    // Stands outside the try, so a commit that throws is not followed by a second Drop.
    TXState::Drop(state, true);
}
