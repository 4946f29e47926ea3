#!/usr/bin/env python3
"""Turns the list of hotel settings (business/HotelSetup.tsv) into C++.

Writes, below the output folder (--out):
  business/settings/Setting.h         the enumeration TSetting, one value per line of the list
  business/settings/SettingFacts.cpp  the facts of each setting (SettingFacts) and the names
                                      of the values (SettingValueNames), indexed by TSetting

The list is checked before anything is written, against the totals of the catalogue and the
runs of equal pages kept beside it (--runs); a mismatch fails with what broke, so a lost,
doubled, moved or mistyped line stops the build.
"""

import argparse
import os
import re
import sys
from collections import Counter

# The pages of the hotel-setup program, in the order of TTabPageName.
PAGES = [
    'tpnAllotment', 'tpnArrangement', 'tpnAutomization', 'tpnBill', 'tpnBonusPoints', 'tpnBooking',
    'tpnCashier', 'tpnChannel', 'tpnCheckIn', 'tpnCleaning', 'tpnCommissions', 'tpnCustomerFile',
    'tpnEvents', 'tpnDatabaseClean', 'tpnDistributor', 'tpnDuriro', 'tpnEconomy', 'tpnEmail',
    'tpnEmailServer', 'tpnFileLocation', 'tpnGDPR', 'tpnHalls', 'tpnHallScheduler', 'tpnHeaderNames',
    'tpnInterface', 'tpnKeySystems', 'tpnLetters', 'tpnMaintenance', 'tpnMisc', 'tpnRuvo',
    'tpnNameAddress', 'tpnNameList', 'tpnNightAudit', 'tpnOnline', 'tpnOrderBookAndBudget', 'tpnOwner',
    'tpnPictures', 'tpnPackets', 'tpnPlans', 'tpnProducts', 'tpnRates', 'tpnReport', 'tpnResStatus',
    'tpnRoomAssign', 'tpnRoomBooking', 'tpnSMS', 'tpnStatistic', 'tpnStock', 'tpnTableBooking',
    'tpnTerminal', 'tpnToDoRules', 'tpnTodoSetup', 'tpnNotShown',
]
# The kinds of a setting's value, in the order of TSettingKind.
KINDS = ['skUnknown', 'skString', 'skBoolean', 'skInteger', 'skTime', 'skColor', 'skFloat',
         'skDateTime', 'skDateTimeYYYYMMDD']

SETTINGS = 2138
RUNS = 72
FIRST = ('hsDUMMYdoNOTuse', 'DUMMY! USED FOR SETTINGS WHICH ARE NOT ADDED HERE YET!')
LAST = 'hsAllotmentPeriodMode'
# The size of the column SearchKey.
SEARCH_KEY_SIZE = 60
# The settings that share their search key, and so one row of HotelSetup: nothing else may.
SHARED_KEYS = {
    'realdeletetransactionuserid': {'haRealDeleteTransactionUserID', 'hsRealDeleteTransactionUserID'},
    'allowcommaindebtorexporttextfields': {'hsAllowCommaInDebtorExport', 'hsAllowCommaInDebtorExportTextfields'},
}
# Secrets that the settings change log must mask; each must carry the secret flag.
SECRETS = ['hsPassword', 'hsPasswordNonGUI', 'hsEmailExchangeWSOAuth2ClientSecretNonGUI']
# Names begin with "hs"; this one alone with "ha".
HA_NAMES = ['haRealDeleteTransactionUserID']

IDENTIFIER = re.compile(r'[A-Za-z_][A-Za-z0-9_]*$')
FLAGS = {'yes': True, 'no': False}


class DataError(Exception):
    pass


class Setting:
    def __init__(self, line, fields):
        if len(fields) != 8:
            raise DataError(f'line {line}: a setting needs ordinal, name, page, search key, kind, '
                            f'per hotel, default and secret, found {len(fields)} fields')
        self.line = line
        ordinal, self.name, self.page, self.own_key, self.kind, per_hotel, self.default, secret = fields
        try:
            self.ordinal = int(ordinal)
        except ValueError:
            raise DataError(f'line {line}: ordinal "{ordinal}" is no number') from None
        if not IDENTIFIER.match(self.name):
            raise DataError(f'line {line}: "{self.name}" is no identifier')
        if self.page not in PAGES:
            raise DataError(f'line {line}: page "{self.page}" of {self.name} is no TTabPageName')
        if self.kind not in KINDS:
            raise DataError(f'line {line}: kind "{self.kind}" of {self.name} is no TSettingKind')
        if per_hotel not in FLAGS or secret not in FLAGS:
            raise DataError(f'line {line}: the per-hotel and secret flags of {self.name} are yes or no')
        self.per_hotel = FLAGS[per_hotel]
        self.secret = FLAGS[secret]

    @property
    def search_key(self):
        """The key in the database: its own, or the name without its first two characters."""
        return self.own_key or self.name[2:]


def read_settings(path):
    settings = []
    with open(path, encoding='utf-8') as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip('\n')
            if not text or text.startswith('#'):
                continue
            settings.append(Setting(number, text.split('\t')))
    return settings


def read_runs(path):
    runs = []
    with open(path, encoding='utf-8') as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip('\n')
            if not text or text.startswith('#'):
                continue
            fields = text.split('\t')
            if len(fields) != 2 or fields[0] not in PAGES or not fields[1].isdigit():
                raise DataError(f'{path} line {number}: a run is a TTabPageName and a length')
            runs.append((fields[0], int(fields[1])))
    return runs


def page_runs(settings):
    runs = []
    for s in settings:
        if runs and runs[-1][0] == s.page:
            runs[-1][1] += 1
        else:
            runs.append([s.page, 1])
    return [tuple(r) for r in runs]


def check(settings, runs):
    errors = []
    if len(settings) != SETTINGS:
        errors.append(f'settings: {len(settings)}, expected {SETTINGS}')
    # One line out of place shifts every ordinal after it: the first tells where.
    misplaced = [(index, s) for index, s in enumerate(settings) if s.ordinal != index]
    if misplaced:
        index, s = misplaced[0]
        errors.append(f'line {s.line}: {s.name} has ordinal {s.ordinal}, expected {index} '
                      f'({len(misplaced)} settings out of place)')
    if settings:
        first, last = settings[0], settings[-1]
        if (first.name, first.own_key) != FIRST or first.kind != 'skUnknown':
            errors.append(f'the first setting is {first.name} with search key "{first.own_key}" and kind '
                          f'{first.kind}, expected {FIRST[0]} with search key "{FIRST[1]}" and kind skUnknown')
        if last.name != LAST:
            errors.append(f'the last setting is {last.name}, expected {LAST}')
    names = Counter(s.name.lower() for s in settings)
    errors += [f'name {s.name} (line {s.line}) appears {names[s.name.lower()]} times without case'
               for s in settings if names[s.name.lower()] > 1]
    errors += [f'line {s.line}: {s.name} begins with neither "hs" nor (alone of all) "ha"'
               for s in settings if not s.name.startswith('hs') and s.name not in HA_NAMES]
    if len(runs) != RUNS or sum(length for _, length in runs) != SETTINGS:
        errors.append(f'the run list holds {len(runs)} runs of {sum(length for _, length in runs)} '
                      f'settings, expected {RUNS} runs of {SETTINGS}')
    found = page_runs(settings)
    for index, (expected, got) in enumerate(zip(runs, found), 1):
        if expected != got:
            errors.append(f'run {index}: {got[0]} ({got[1]}), expected {expected[0]} ({expected[1]})')
            break
    else:
        if len(found) != len(runs):
            errors.append(f'runs of equal pages: {len(found)}, expected {len(runs)}')
    errors += [f'line {s.line}: search key "{s.search_key}" of {s.name} is longer than {SEARCH_KEY_SIZE}'
               for s in settings if len(s.search_key) > SEARCH_KEY_SIZE]
    sharing = {}
    for s in settings:
        sharing.setdefault(s.search_key.lower(), []).append(s)
    for key, group in sharing.items():
        if len(group) > 1 and {s.name for s in group} != SHARED_KEYS.get(key):
            errors.append(f'search key "{group[0].search_key}" shared by '
                          f'{", ".join(s.name for s in group)}')
        elif len(group) > 1:
            facts = {(s.kind, s.per_hotel, s.default, s.secret) for s in group}
            if len(facts) > 1:
                errors.append(f'{" and ".join(s.name for s in group)} share a search key but differ in '
                              f'kind, per-hotel flag, default or secret flag')
    errors += [f'shared search key "{key}" is not shared by {", ".join(sorted(pair))}'
               for key, pair in SHARED_KEYS.items()
               if {s.name for s in sharing.get(key, [])} != pair]
    by_name = {s.name: s for s in settings}
    errors += [f'{name} is not marked secret' for name in SECRETS
               if name not in by_name or not by_name[name].secret]
    if errors:
        raise DataError('the settings list breaks the catalogue:\n  ' + '\n  '.join(errors))


def cpp_string(text):
    return 'u"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def header_note(data):
    return f'// Generated by tools/settingsgen/settingsgen.py from business/{os.path.basename(data)}. Do not edit.\n'


def setting_header(settings, note):
    values = '\n'.join(f'    {s.name},' for s in settings)
    return f'''{note}#pragma once

#include "business/EnumArray.h"

#include <cstddef>

// The hotel settings, one value per setting in the catalogue's order.
enum class TSetting {{
{values}
}};

template <>
inline constexpr std::size_t EnumCount<TSetting> = {len(settings)};
'''


def facts_source(settings, note):
    pages = '\n'.join(f'static_assert(static_cast<int>(TTabPageName::{p}) == {i});' for i, p in enumerate(PAGES))
    kinds = '\n'.join(f'static_assert(static_cast<int>(TSettingKind::{k}) == {i});' for i, k in enumerate(KINDS))
    bools = {True: 'true', False: 'false'}
    facts = '\n'.join(
        f'    {{TTabPageName::{s.page}, {cpp_string(s.own_key)}, {cpp_string(s.default)}, '
        f'TSetting::{s.name}, TSettingKind::{s.kind}, {bools[s.per_hotel]}, {bools[s.secret]}}},'
        for s in settings)
    names = '\n'.join(f'    {cpp_string(s.name)},' for s in settings)
    return f'''{note}
#include "business/HotelSetupKL.h"

// The list's pages and kinds are those of the enumerations.
static_assert(EnumCount<TTabPageName> == {len(PAGES)});
{pages}
{kinds}

constinit const TEnumArray<TSetting, TSettingFacts> SettingFacts = {{{{{{
{facts}
}}}}}};

constinit const TEnumArray<TSetting, QStringView> SettingValueNames = {{{{{{
{names}
}}}}}};
'''


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--data', required=True)
    parser.add_argument('--runs', required=True)
    parser.add_argument('--out', required=True)
    args = parser.parse_args()
    try:
        settings = read_settings(args.data)
        runs = read_runs(args.runs)
        check(settings, runs)
    except DataError as error:
        sys.exit(f'{args.data}: {error}')
    note = header_note(args.data)
    folder = os.path.join(args.out, 'business', 'settings')
    write(os.path.join(folder, 'Setting.h'), setting_header(settings, note))
    write(os.path.join(folder, 'SettingFacts.cpp'), facts_source(settings, note))


if __name__ == '__main__':
    main()
