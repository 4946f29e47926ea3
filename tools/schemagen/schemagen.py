#!/usr/bin/env python3
"""Turns the table list of the schema object (schema/Tables.tsv) into C++.

Writes, below the output folder (--out):
  schema/OrvantaFX.h            the schema object TOrvantaDef (tables forward-declared)
  schema/OrvantaFX_Tables.cpp   its constructor
  schema/tables/<Table>Def.h    one header per table descriptor class
  schema/tables/Tables_<NN>.cpp the descriptor constructors, a group of tables per file

and below the accessor folder (--access-out), for the framework's table queries:
  framework/access/<Table>Access.h  one typed column accessor class per table
  framework/access/AllAccess.h      every accessor header (for a build check)

and below the base-object folder (--base-out), for the tables of the base-object list
(--base-list, see business/base/BaseObjects.txt):
  business/base/Base<Table>FX.h     the generated base object of the table
  business/base/Base<Table>FX.cpp   its constructors and destructor
  business/base/AllBase.h           every base-object header

The data is checked against the totals the schema states before anything is written;
a mismatch fails with the counts found, so a lost, doubled or mistyped row stops the build.
So do the rules of the declarations: the currency form for BCD columns only (precision 10),
one column in a lookup's key lists, and plain columns before lookups and relations. The
base-object list is checked the same way: every name a table of the schema, written as the
schema writes it, and the totals of tables and typed columns the list states.
"""

import argparse
import os
import sys
from collections import Counter

# The field types a declaration may use, by the name the table list writes.
FIELD_TYPES = ['Unknown', 'String', 'Smallint', 'Integer', 'Boolean', 'Float', 'BCD', 'Date',
               'Time', 'AutoInc', 'Blob', 'Memo', 'TimeStamp', 'FMTBcd', 'WideMemo', 'Byte']

# What the schema object holds, as its documentation states it.
EXPECTED = {
    'tables': 456,
    'declarations': 4774,
    'plain columns': 3658,
    'lookup columns': 284,
    'relation entries': 832,
    'descriptors': 4773,
    'key columns': 737,
    'tables without key': 30,
    'relation entries on several columns': 44,
    'currency columns': 123,
    # Entries whose foreign table is written exactly as their own table's name. (BILLTYPES's
    # lookup into itself writes 'BillTypes', so it counts among the names in another case.)
    'relation entries on their own table': 8,
    'lookup columns on their own table': 2,
    # Entries naming a described table in another letter case than its declaration.
    'foreign tables written in another case': 52,
}
# The currency form of a declaration: BCD columns, all of them, with this precision.
CURRENCY_TYPE = 'BCD'
CURRENCY_PRECISION = 10
EXPECTED_TYPES = {
    'Integer': 1410, 'String': 915, 'Unknown': 832, 'Boolean': 377, 'Smallint': 304,
    'TimeStamp': 204, 'FMTBcd': 186, 'AutoInc': 168, 'Byte': 132, 'BCD': 123, 'WideMemo': 38,
    'Memo': 34, 'Float': 28, 'Blob': 19, 'Date': 2, 'Time': 2,
}
# The declared sizes of each type, with the number of declarations of each size; a String
# declares its length in characters, 1 to 8000; -1 marks an unlimited text or binary column.
EXPECTED_SIZES = {
    'Integer': {4: 1410}, 'Unknown': {0: 832}, 'Boolean': {1: 377}, 'Smallint': {2: 304},
    'TimeStamp': {8: 182, 4: 22}, 'FMTBcd': {4: 186}, 'AutoInc': {4: 160, 2: 8},
    'Byte': {1: 132}, 'BCD': {4: 123}, 'WideMemo': {-1: 38}, 'Memo': {-1: 26, 16: 8},
    'Float': {8: 27, 9: 1}, 'Blob': {16: 17, -1: 2}, 'Date': {3: 2}, 'Time': {3: 2},
}
STRING_LENGTHS = range(1, 8001)

# Declared columns that the descriptor class does not publish.
UNPUBLISHED = {('Customer', 'zzzCompanyForm')}
# Column names that cannot be member names as they stand: Type, and ClassName, which every
# object answers with its class's name.
MEMBER_NAMES = {'Type': 'Type_', 'ClassName': 'ClassName_'}


class DataError(Exception):
    pass


class Entry:
    def __init__(self, line, fields):
        if len(fields) < 4:
            raise DataError(f'line {line}: an entry needs name, type, size and flags')
        self.line = line
        self.name, self.type, size, flags = fields[:4]
        if self.type not in FIELD_TYPES:
            raise DataError(f'line {line}: unknown field type "{self.type}"')
        try:
            self.size = int(size)
        except ValueError:
            raise DataError(f'line {line}: size "{size}" is no number') from None
        if flags != '-' and (not flags or any(f not in 'RKV' for f in flags)):
            raise DataError(f'line {line}: flags "{flags}" are not R, K, V or -')
        self.required = 'R' in flags
        self.key = 'K' in flags
        self.visible = 'V' in flags
        self.kind = 'plain'
        self.currency = False
        self.precision = 0
        self.key_names = self.f_table = self.f_key_names = self.result_field = ''
        rest = fields[4:]
        if rest:
            self.kind = rest[0]
            if self.kind == 'currency' and len(rest) == 2:
                self.currency = True
                try:
                    self.precision = int(rest[1])
                except ValueError:
                    raise DataError(f'line {line}: precision "{rest[1]}" is no number') from None
                self.kind = 'plain'
            elif self.kind == 'lookup' and len(rest) == 5:
                self.key_names, self.f_table, self.f_key_names, self.result_field = rest[1:]
            elif self.kind == 'relation' and len(rest) == 4:
                self.key_names, self.f_table, self.f_key_names = rest[1:]
            else:
                raise DataError(f'line {line}: cannot read "{chr(9).join(rest)}"')
        if (self.kind == 'relation') != (self.type == 'Unknown'):
            raise DataError(f'line {line}: relation entries, and only they, have type Unknown')
        if self.kind == 'relation' and self.size != 0:
            raise DataError(f'line {line}: a relation entry has size 0')
        if self.kind != 'plain' and (self.required or self.key or self.visible):
            raise DataError(f'line {line}: lookup and relation entries carry no flags')
        if self.key_names.count(';') != self.f_key_names.count(';'):
            raise DataError(f'line {line}: key lists of different lengths')


class Table:
    def __init__(self, line, name, description):
        self.line = line
        self.name = name
        self.description = description
        self.entries = []

    @property
    def class_name(self):
        return f'T{self.name}Def'

    def published(self):
        """(member name, column name) of each published column, first declaration wins."""
        seen = set()
        for e in self.entries:
            if (self.name, e.name) in UNPUBLISHED or e.name in seen:
                continue
            seen.add(e.name)
            yield MEMBER_NAMES.get(e.name, e.name), e.name


def read_tables(path):
    tables = []
    with open(path, encoding='utf-8') as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip('\n')
            if not text or text.startswith('#'):
                continue
            fields = text.split('\t')
            if fields[0] == 'table':
                tables.append(Table(number, fields[1], fields[2] if len(fields) > 2 else ''))
            elif not tables:
                raise DataError(f'line {number}: entry before the first table')
            else:
                tables[-1].entries.append(Entry(number, fields))
    return tables


def check_entries(tables):
    """The rules each declaration follows, one error per line that breaks one."""
    errors = []
    for t in tables:
        after_plain = None
        for e in t.entries:
            if e.currency != (e.type == CURRENCY_TYPE) or (e.currency and e.precision != CURRENCY_PRECISION):
                errors.append(f'line {e.line}: {e.type} column {e.name}: only {CURRENCY_TYPE} columns, and all '
                              f'of them, use the currency form, with precision {CURRENCY_PRECISION}')
            if e.kind == 'lookup' and (';' in e.key_names or ';' in e.f_key_names):
                errors.append(f'line {e.line}: lookup {e.name}: a lookup\'s key lists name one column')
            if e.kind != 'plain':
                after_plain = after_plain or e
            elif after_plain:
                errors.append(f'line {e.line}: plain column {e.name} of {t.name} after the {after_plain.kind} '
                              f'{after_plain.name}: plain columns come first')
    return errors


def check_totals(tables):
    entries = [e for t in tables for e in t.entries]
    described = {t.name.lower(): t.name for t in tables}
    foreign = [(t, e) for t in tables for e in t.entries if e.kind != 'plain']
    found = {
        'tables': len(tables),
        'declarations': len(entries),
        'plain columns': sum(e.kind == 'plain' for e in entries),
        'lookup columns': sum(e.kind == 'lookup' for e in entries),
        'relation entries': sum(e.kind == 'relation' for e in entries),
        'descriptors': sum(len({e.name.lower() for e in t.entries}) for t in tables),
        'key columns': sum(e.key for e in entries),
        'tables without key': sum(not any(e.key for e in t.entries) for t in tables),
        'relation entries on several columns':
            sum(e.kind == 'relation' and ';' in e.key_names for e in entries),
        'currency columns': sum(e.currency for e in entries),
        'relation entries on their own table':
            sum(e.kind == 'relation' and e.f_table == t.name for t, e in foreign),
        'lookup columns on their own table': sum(e.kind == 'lookup' and e.f_table == t.name for t, e in foreign),
        'foreign tables written in another case':
            sum(described.get(e.f_table.lower(), e.f_table) != e.f_table for _, e in foreign),
    }
    errors = [f'{what}: {found[what]}, expected {count}'
              for what, count in EXPECTED.items() if found[what] != count]
    errors += check_entries(tables)
    types = Counter(e.type for e in entries)
    errors += [f'{t} declarations: {types[t]}, expected {count}'
               for t, count in EXPECTED_TYPES.items() if types[t] != count]
    sizes = Counter((e.type, e.size) for e in entries)
    for t, expected in EXPECTED_SIZES.items():
        found_sizes = {size: count for (kind, size), count in sizes.items() if kind == t}
        if found_sizes != expected:
            errors.append(f'{t} sizes: {found_sizes}, expected {expected}')
    errors += [f'line {e.line}: String size {e.size} outside 1 to 8000'
               for e in entries if e.type == 'String' and e.size not in STRING_LENGTHS]
    names = Counter(t.name.lower() for t in tables)
    errors += [f'table {n} listed {c} times' for n, c in names.items() if c > 1]
    if errors:
        raise DataError('the table list breaks the schema totals:\n  ' + '\n  '.join(errors))


def cpp_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


HEADER_NOTE = '// Generated by tools/schemagen/schemagen.py from schema/Tables.tsv. Do not edit.\n'


def table_header(table):
    members = '\n'.join(
        f'    static QString {member}() {{ return QStringLiteral({cpp_string(column)}); }}'
        for member, column in table.published())
    about = f'// {table.description}\n' if table.description else ''
    return f'''{HEADER_NOTE}#pragma once

#include "schema/TableDef.h"

{about}// The descriptor of the table {table.name}: each member gives the name of one column.
class {table.class_name} : public TTableDef
{{
    ORVANTA_CLASS({table.class_name})
public:
    // A descriptor with every declared column; AValue: the list owns its descriptors.
    explicit {table.class_name}(bool AValue = true);

{members}
}};
'''


def declaration_row(e):
    flags = [f for f, on in (('Required', e.required), ('Visible', e.visible),
                             ('KeyField', e.key), ('Currency', e.currency)) if on]
    flag_text = ' | '.join(f'TColumnDeclaration::{f}' for f in flags) or '0'
    strings = ', '.join(f'u{cpp_string(s)}' for s in
                        (e.key_names, e.f_key_names, e.f_table, e.result_field))
    return (f'    {{u{cpp_string(e.name)}, TFieldType::ft{e.type}, {e.size}, {flag_text}, '
            f'{e.precision}, {strings}}},')


def group_source(tables):
    includes = '\n'.join(f'#include "schema/tables/{t.name}Def.h"' for t in tables)
    parts = []
    for t in tables:
        rows = '\n'.join(declaration_row(e) for e in t.entries)
        parts.append(f'''namespace {{
constexpr TColumnDeclaration {t.name}Columns[] = {{
{rows}
}};
}} // namespace

{t.class_name}::{t.class_name}(bool AValue) : TTableDef(AValue)
{{
    SetTableName(QStringLiteral({cpp_string(t.name)}));
    Declare({t.name}Columns);
}}
''')
    return f'{HEADER_NOTE}\n{includes}\n\n' + '\n'.join(parts)


def schema_header(tables):
    forwards = '\n'.join(f'class {t.class_name};' for t in tables)
    accessors = '\n'.join(f'    {t.class_name} *{t.name}() const {{ return F{t.name}; }}'
                          for t in tables)
    fields = '\n'.join(f'    {t.class_name} *F{t.name} = nullptr;' for t in tables)
    return f'''{HEADER_NOTE}#pragma once

#include "schema/TableDef.h"

{forwards}

// The schema object: one descriptor for each of the database's {len(tables)} tables, in the list
// and as a member named after the table. Include a table's own header
// ("schema/tables/<Table>Def.h") to read its column names.
class TOrvantaDef : public TDatabaseDef
{{
    ORVANTA_CLASS(TOrvantaDef)
public:
    // Creates every table descriptor; AValue: the list owns them. When it does not, the
    // schema object frees them itself, so they are freed exactly once either way.
    explicit TOrvantaDef(bool AValue = true);
    ~TOrvantaDef() override;

{accessors}

private:
{fields}
}};

// The schema object of the program, created by the unit's start-up (CreateOrvantaDef) before
// any unit reads table or column names, and freed by its shutdown (DestroyOrvantaDef).
extern TOrvantaDef *OrvantaDef;
void CreateOrvantaDef();
void DestroyOrvantaDef();
'''


def schema_source(tables):
    includes = '\n'.join(f'#include "schema/tables/{t.name}Def.h"' for t in tables)
    creates = '\n'.join(f'    F{t.name} = new {t.class_name}(true);' for t in tables)
    adds = '\n'.join(f'    Add(F{t.name});' for t in tables)
    return f'''{HEADER_NOTE}
#include "schema/OrvantaFX.h"

{includes}

TOrvantaDef::TOrvantaDef(bool AValue) : TDatabaseDef(AValue)
{{
{creates}

{adds}
}}
'''


# The typed column calls of the table query by declared field type: the C++ type of the
# value and the call (Get<Call>/Set<Call>). Only stored columns have one: relation entries
# (Unknown) are no columns, and a lookup entry is no column of its own table.
# Types are written with '::', as a column may bear a type's name (Reservations.Currency).
ACCESS_TYPES = {
    'String': ('::QString', 'AsString'), 'Memo': ('::QString', 'AsString'),
    'WideMemo': ('::QString', 'AsString'),
    'Smallint': ('int32_t', 'AsInteger'), 'Integer': ('int32_t', 'AsInteger'),
    'AutoInc': ('int32_t', 'AsInteger'), 'Byte': ('int32_t', 'AsInteger'),
    'Boolean': ('bool', 'AsBoolean'), 'Float': ('double', 'AsFloat'),
    'BCD': ('::Currency', 'AsCurrency'), 'FMTBcd': ('::Currency', 'AsCurrency'),
    'Date': ('::TDateTime', 'AsDateTime'), 'Time': ('::TDateTime', 'AsDateTime'),
    'TimeStamp': ('::TDateTime', 'AsDateTime'), 'Blob': ('::TField *', 'AsBlob'),
}
# How a setter takes its value, where not by value.
SETTER_ARGUMENTS = {'::QString': 'const ::QString &Value', '::TField *': 'const ::TField *Value'}


def access_columns(table):
    """(member name, column name, entry) of each column that has a typed accessor."""
    declared = {}
    for e in table.entries:
        declared.setdefault(e.name, e)
    for member, column in table.published():
        entry = declared[column]
        if entry.kind == 'plain':
            yield member, column, entry


def access_header(table):
    members = []
    for member, column, entry in access_columns(table):
        value, call = ACCESS_TYPES[entry.type]
        name = f'{table.class_name}::{member}()'
        argument = SETTER_ARGUMENTS.get(value, f'{value} Value')
        members.append(f'    {value} {member}() const {{ return FExtQuery->Get{call}({name}); }}\n'
                       f'    void Set{member}({argument}) {{ FExtQuery->Set{call}({name}, Value); }}')
    body = '\n'.join(members)
    return (f'{HEADER_NOTE}#pragma once\n\n'
            f'#include "framework/DataComponents.h"\n'
            f'#include "schema/tables/{table.name}Def.h"\n\n'
            f'// The typed columns of the table {table.name} over a table query (see TTableAccess): on an\n'
            f'// open query a getter reads the current row and a setter changes it; on a closed query a\n'
            f'// setter sets a criterion.\n'
            f'class T{table.name}Access : public TTableAccess\n'
            f'{{\n'
            f'public:\n'
            f'    using TTableAccess::TTableAccess;\n\n'
            f'{body}\n'
            f'}};\n')


def all_access_header(tables):
    includes = '\n'.join(f'#include "framework/access/{t.name}Access.h"' for t in tables)
    return f'{HEADER_NOTE}#pragma once\n\n{includes}\n'


# The base-object list: table names, and the totals it states.
BASE_TOTALS = ('tables', 'properties')


def read_base_list(path, tables):
    """The tables of the base-object list, in its order, checked against the schema and the
    list's own totals."""
    stated = {}
    names = []
    with open(path, encoding='utf-8') as f:
        for number, text in enumerate(f, 1):
            text = text.strip()
            if not text or text.startswith('#'):
                continue
            fields = text.split('\t')
            if fields[0] in BASE_TOTALS and len(fields) == 2 and fields[1].isdigit():
                stated[fields[0]] = int(fields[1])
            elif len(fields) == 1:
                names.append((number, fields[0]))
            else:
                raise DataError(f'line {number}: cannot read "{text}"')
    errors = [f'the list states no total of {what}' for what in BASE_TOTALS if what not in stated]
    by_name = {t.name: t for t in tables}
    by_lower = {t.name.lower(): t.name for t in tables}
    listed = []
    for number, name in names:
        if name in by_name:
            listed.append(by_name[name])
        elif name.lower() in by_lower:
            errors.append(f'line {number}: table {name} is written {by_lower[name.lower()]} in the schema')
        else:
            errors.append(f'line {number}: table {name} is not in the schema')
    counts = Counter(name.lower() for _, name in names)
    errors += [f'table {name} listed {count} times' for name, count in counts.items() if count > 1]
    found = {'tables': len(names), 'properties': sum(len(list(access_columns(t))) for t in listed)}
    errors += [f'{what}: {found[what]}, expected {stated[what]}'
               for what in BASE_TOTALS if what in stated and found[what] != stated[what]]
    if errors:
        raise DataError('the base-object list does not fit the schema:\n  ' + '\n  '.join(errors))
    return listed


BASE_NOTE = ('// Generated by tools/schemagen/schemagen.py from schema/Tables.tsv and\n'
             '// business/base/BaseObjects.txt. Do not edit.\n')


def base_header(table):
    name = f'TBase{table.name}FX'
    access = f'T{table.name}Access'
    return f'''{BASE_NOTE}#pragma once

#include "framework/DataComponents.h"
#include "framework/access/{table.name}Access.h"

#include <memory>

// The generated base object of the table {table.name}: a table query bound to its own copy of
// the table's descriptor, whose typed columns Properties() reads and writes. A business object
// derives from it and hands its class name to the protected constructor.
class {name} : public TExtQuery
{{
    ORVANTA_CLASS({name})
public:
    // A base object owned by AOwner (none: the caller frees it) in AState, or in the shared
    // read-only default state when none is given.
    explicit {name}(TComponent *AOwner = nullptr, TXState AState = {{}});
    // Frees Properties() before the query.
    ~{name}() override;

    // The same, made on the heap: the table's descriptor bound, then Properties() made.
    static {name} *Create(TComponent *AOwner);
    static {name} *Create(TComponent *AOwner, TXState AState);

    // The typed columns over this query, owned by it.
    {access} *Properties() const {{ return FProperties.get(); }}

protected:
    // For business objects: AClassName (their StaticClassName()) names the component.
    {name}(TComponent *AOwner, TXState AState, const QString &AClassName);

private:
    std::unique_ptr<{access}> FProperties;
}};
'''


def base_source(table):
    name = f'TBase{table.name}FX'
    return f'''{BASE_NOTE}
#include "business/base/Base{table.name}FX.h"

#include "schema/OrvantaFX.h"

{name}::{name}(TComponent *AOwner, TXState AState) : {name}(AOwner, AState, StaticClassName()) {{}}

{name}::{name}(TComponent *AOwner, TXState AState, const QString &AClassName)
    : TExtQuery(AOwner, AState, AClassName)
{{
    SetTableDef(OrvantaDef->{table.name}());
    FProperties = std::make_unique<T{table.name}Access>(this);
}}

{name}::~{name}()
{{
    FProperties.reset();
}}

{name} *{name}::Create(TComponent *AOwner)
{{
    return new {name}(AOwner);
}}

{name} *{name}::Create(TComponent *AOwner, TXState AState)
{{
    return new {name}(AOwner, AState);
}}
'''


def all_base_header(tables):
    includes = '\n'.join(f'#include "business/base/Base{t.name}FX.h"' for t in tables)
    return f'{BASE_NOTE}#pragma once\n\n{includes}\n'


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--data', required=True)
    parser.add_argument('--out')
    parser.add_argument('--access-out')
    parser.add_argument('--base-list')
    parser.add_argument('--base-out')
    parser.add_argument('--tables-per-group', type=int, default=40)
    args = parser.parse_args()
    if not args.out and not args.access_out and not args.base_out:
        parser.error('give --out, --access-out, --base-out or several')
    if bool(args.base_list) != bool(args.base_out):
        parser.error('--base-list and --base-out go together')
    try:
        tables = read_tables(args.data)
        check_totals(tables)
    except DataError as error:
        sys.exit(f'{args.data}: {error}')
    if args.base_out:
        try:
            listed = read_base_list(args.base_list, tables)
        except DataError as error:
            sys.exit(f'{args.base_list}: {error}')
        folder = os.path.join(args.base_out, 'business', 'base')
        for t in listed:
            write(os.path.join(folder, f'Base{t.name}FX.h'), base_header(t))
            write(os.path.join(folder, f'Base{t.name}FX.cpp'), base_source(t))
        write(os.path.join(folder, 'AllBase.h'), all_base_header(listed))
    if args.access_out:
        folder = os.path.join(args.access_out, 'framework', 'access')
        for t in tables:
            write(os.path.join(folder, f'{t.name}Access.h'), access_header(t))
        write(os.path.join(folder, 'AllAccess.h'), all_access_header(tables))
    if not args.out:
        return
    out = args.out
    write(os.path.join(out, 'schema', 'OrvantaFX.h'), schema_header(tables))
    write(os.path.join(out, 'schema', 'OrvantaFX_Tables.cpp'), schema_source(tables))
    for t in tables:
        write(os.path.join(out, 'schema', 'tables', f'{t.name}Def.h'), table_header(t))
    size = args.tables_per_group
    for group, first in enumerate(range(0, len(tables), size)):
        write(os.path.join(out, 'schema', 'tables', f'Tables_{group:02d}.cpp'),
              group_source(tables[first:first + size]))


if __name__ == '__main__':
    main()
