#pragma once

// Relations of a table query and the creation of its fields from the descriptors. Part of
// unit DataComponents (included by DataComponents.h).

#include "framework/DataComponents_Client.h"

// A relation entry of the query's descriptor copy (type ftUnknown, KeyNames of this table
// matching FKeyNames of FTableName) gives a detail query whose criteria follow the current
// row of the query (the master):
//
//     TExtQuery *reservations = Relation(customers, QStringLiteral("RESERVATIONS"));
//
// The detail is created on first use, owned by the master, in the master's state, on a copy
// of the schema object's descriptor of FTableName. It is synchronised when it is created, at
// each scroll of the master while AutoSync is on, and otherwise at the next Relation call
// after a scroll. With smAllRelated in the master's select mode the detail takes the keys of
// all master rows ("in (4,7,9)"); a master without a current row closes the detail, and a
// master row without a key value gives the detail smNone.

// The detail query of the relation entry AFieldName. Raises "Relation: TableDef not
// assigned!" without a descriptor copy, and the descriptor's error for an unknown name.
TExtQuery *Relation(TExtQuery &AQuery, const QString &AFieldName);
// The same with a detail the caller made: ABasicTab becomes the entry's detail unless it
// has one already (which wins). Null without a descriptor copy.
TExtQuery *Relation(TExtQuery &AQuery, const QString &AFieldName, TExtQuery *ABasicTab);
// Brings the detail of AAttribute in step with the master's current row.
void Syncronize(TExtQuery &AQuery, TAttribute &AAttribute);
// Synchronises every relation while AutoSync is on; otherwise marks them not synchronised.
void SyncronizeAll(TExtQuery &AQuery);
bool AutoSync(const TExtQuery &AQuery);
void SetAutoSync(TExtQuery &AQuery, bool Value);

// Gives the query and its client their fields from the descriptors when they have none and
// smAuto is in the select mode: a field per plain column (on the client, and unless
// ClientOnly on the query; none with smCustom), a lookup field on the client per visible
// lookup column (a lookup size of -666 takes the size of the result field), and with
// smAutoFlex only for columns the database table has. Then notification 21.
void CreateCustomFields(TExtQuery &AQuery, bool ClientOnly);
// Removes the descriptors of the copy that are neither named in AFields (";"-separated,
// exact letter case) nor key columns.
void DeleteAttributes(TExtQuery &AQuery, const QString &AFields);

// The field AFieldName of ADataSet: the one it has, or a new one owned by it of the class
// that suits ADataType (an identity column becomes an integer field of its size). Raises
// "DataComponents.CreateField: ftAutoInc. Unknown size (<size>!" and
// "DataComponents.CreateField: Unknown DataType (<ordinal>!". AVisible and AKeyField are
// not used: visibility follows the descriptors after opening.
TField *CreateField(TDataSet *ADataSet, const QString &AFieldName, TFieldType ADataType, int ASize, bool ARequired,
                    bool AVisible = true, bool AKeyField = false);
