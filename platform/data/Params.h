#pragma once

#include "platform/core/Object.h"
#include "platform/core/Variant.h"
#include "platform/data/FieldType.h"
#include "platform/data/SQLTimeStamp.h"

#include <QStringList>
#include <memory>
#include <vector>

// The direction of a statement parameter.
enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// One named parameter of a statement: its type, direction and value. The typed setters
// also set the data type, as a driver binds the parameter by it; setting Value on a
// parameter of unknown type takes the type from the variant.
class TParam : public TObject
{
    ORVANTA_CLASS(TParam)
public:
    explicit TParam(const QString &name = QString(), TFieldType dataType = TFieldType::ftUnknown,
                    TParamType paramType = TParamType::ptUnknown);

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type) { m_dataType = type; }
    TParamType ParamType() const { return m_paramType; }
    void SetParamType(TParamType type) { m_paramType = type; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    // A value was given (also Null through Clear).
    bool Bound() const { return m_bound; }
    void SetBound(bool bound) { m_bound = bound; }
    // The value is secret whatever the parameter's name (a secret setting's value, for
    // example): it reaches the driver marked secret, so the statement trace and every error
    // text show the mask. The mark holds for the values given after it too, until cleared.
    bool Secret() const { return m_secret; }
    void SetSecret(bool secret) { m_secret = secret; }

    const Variant &Value() const { return m_value; }
    void SetValue(const Variant &value);
    bool IsNull() const { return m_value.IsNull() || m_value.IsEmpty(); }
    // Null, keeping the data type.
    void Clear();

    QString AsString() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    bool AsBoolean() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    TSQLTimeStamp AsSQLTimeStamp() const;
    QByteArray AsBlob() const;

    void SetAsString(const QString &value);
    void SetAsMemo(const QString &value);
    void SetAsInteger(int value);
    void SetAsSmallInt(int value);
    void SetAsWord(int value);
    void SetAsByte(int value);
    void SetAsLargeInt(int64_t value);
    void SetAsBoolean(bool value);
    void SetAsFloat(double value);
    void SetAsCurrency(Currency value);
    void SetAsBCD(Currency value);
    void SetAsFMTBCD(Currency value);
    void SetAsDate(TDateTime value);
    void SetAsTime(TDateTime value);
    void SetAsDateTime(TDateTime value);
    void SetAsSQLTimeStamp(const TSQLTimeStamp &value);
    void SetAsBlob(const QByteArray &value);

    // Name, type, direction, size, value and secret mark of another parameter.
    void Assign(const TParam &source);

private:
    void SetTyped(TFieldType type, const Variant &value);

    QString m_name;
    TFieldType m_dataType;
    TParamType m_paramType;
    int m_size = 0;
    bool m_bound = false;
    bool m_secret = false;
    Variant m_value;
};

// The parameters of a statement, in the order in which they first appear. Names are
// compared without regard to case.
class TParams : public TObject
{
    ORVANTA_CLASS(TParams)
public:
    TParams() = default;
    TParams(const TParams &) = delete;
    TParams &operator=(const TParams &) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TParam &Items(int index) const;
    TParam &operator[](int index) const { return Items(index); }

    // The parameter of that name; raises EDatabaseError "Parameter 'Name' not found".
    TParam &ParamByName(const QString &name) const;
    TParam *FindParam(const QString &name) const;
    int IndexOf(const QString &name) const;

    TParam &CreateParam(TFieldType dataType, const QString &name, TParamType paramType);
    void Clear();

    // The names used in a statement text: every ":Name" marker (see ScanParamMarkers),
    // each name once, in the order of first use.
    static QStringList ParseSQL(const QString &sql);
    // Makes the list the parameters of a new statement text. Parameters whose name the
    // new text still uses keep their type and value; the others are dropped; new names
    // come in unbound.
    void UpdateFromSQL(const QString &sql);
    // Copies type and value of every parameter of 'source' whose name this list holds.
    void AssignValues(const TParams &source);

private:
    std::vector<std::unique_ptr<TParam>> m_items;
};
