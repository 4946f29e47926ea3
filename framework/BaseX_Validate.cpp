#include "framework/BaseX_Query.h"

namespace {

const QString DataSetNameField = QStringLiteral("DataSetName");
const QString RecordNoField = QStringLiteral("RecordNo");
const QString ErrorCodeField = QStringLiteral("ErrorCode");
const QString FieldsField = QStringLiteral("Fields");

} // namespace

TValidateDataSet::TValidateDataSet(TComponent *AOwner) : TClientDataSet(AOwner)
{
    FieldDefs().Add(DataSetNameField, TFieldType::ftString, 64, true);
    FieldDefs().Add(RecordNoField, TFieldType::ftInteger, 0, true);
    FieldDefs().Add(ErrorCodeField, TFieldType::ftInteger, 0, true);
    FieldDefs().Add(FieldsField, TFieldType::ftString, 255, true);
    CreateDataSet();
}

QString TValidateDataSet::DataSetName() const
{
    return FieldByName(DataSetNameField)->AsString();
}

int TValidateDataSet::RecordNo() const
{
    return FieldByName(RecordNoField)->AsInteger();
}

int TValidateDataSet::ErrorCode() const
{
    return FieldByName(ErrorCodeField)->AsInteger();
}

QString TValidateDataSet::Fields() const
{
    return FieldByName(FieldsField)->AsString();
}

void TValidateDataSet::ErrorAdd(const QString &ADataSetName, int ARecordNo, int AErrorCode, const QString &AFields)
{
    if (ErrorExist(ADataSetName, ARecordNo, AErrorCode))
        return;
    AppendRecord({ADataSetName, ARecordNo, AErrorCode, AFields});
}

bool TValidateDataSet::ErrorExist(const QString &ADataSetName, int ARecordNo, int AErrorCode)
{
    return Locate(DataSetNameField + u';' + RecordNoField + u';' + ErrorCodeField,
                  VarArrayOf({ADataSetName, ARecordNo, AErrorCode}));
}

bool TValidateDataSet::ErrorsExist(const QString &ADataSetName, int ARecordNo)
{
    return Locate(DataSetNameField + u';' + RecordNoField, VarArrayOf({ADataSetName, ARecordNo}));
}

int TValidateDataSet::ErrorDeleteAll(const QString &ADataSetName, int ARecordNo)
{
    // The name is a quoted literal of the filter: quotes inside it are doubled.
    SetFilter(QStringLiteral("(DataSetName='") + QString(ADataSetName).replace(u'\'', QStringLiteral("''"))
              + QStringLiteral("') AND (") + RecordNoField + u'=' + QString::number(ARecordNo) + u')');
    int count = 0;
    try {
        SetFiltered(true);
        count = RecordCount();
        First();
        while (!IsEmpty())
            Delete();
    } catch (...) {
        SetFiltered(false);
        throw;
    }
    SetFiltered(false);
    return count;
}
