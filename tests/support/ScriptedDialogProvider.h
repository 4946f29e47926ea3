#pragma once

#include "services/DialogProvider.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <deque>
#include <utility>

// A dialog provider for tests: installed while it lives, it records every request and
// answers from its script, in order. A request the script does not expect (none left, or
// an answer of another kind next) fails the test with the request's text and answers
// mrNone, -1 or false; answers left over at the end fail the test too. It never blocks.
//
//     ScriptedDialogProvider dialogs;
//     dialogs.AnswerMessageBox(mrYes);
//     ... code under test ...
//     ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
class ScriptedDialogProvider final : public TDialogProvider
{
public:
    ScriptedDialogProvider() : m_previous(TDialogProvider::Install(this)) {}
    ~ScriptedDialogProvider() override
    {
        TDialogProvider::Install(m_previous);
        for (const TAnswer &answer : m_script)
            ADD_FAILURE() << "a scripted dialog answer was not asked for (kind " << int(answer.Kind) << ")";
    }
    ScriptedDialogProvider(const ScriptedDialogProvider &) = delete;
    ScriptedDialogProvider &operator=(const ScriptedDialogProvider &) = delete;

    // The script: the next request of that kind gets this answer.
    void AnswerMessageBox(TModalResult AResult) { m_script.push_back({TKind::MessageBox, AResult, false, {}}); }
    void AnswerButtonBox(int AIndex) { m_script.push_back({TKind::ButtonBox, AIndex, false, {}}); }
    void AnswerInputQuery(bool AOk, const QString &AValue = QString())
    {
        m_script.push_back({TKind::InputQuery, 0, AOk, AValue});
    }

    // The requests, in the order they came.
    QList<TMessageBoxRequest> MessageBoxes;
    QList<TButtonBoxRequest> ButtonBoxes;
    QList<TInputQueryRequest> InputQueries;

    TModalResult MessageBox(const TMessageBoxRequest &ARequest) override
    {
        MessageBoxes.append(ARequest);
        TAnswer answer;
        return Next(TKind::MessageBox, ARequest.Text, answer) ? answer.Number : mrNone;
    }
    int ButtonBox(const TButtonBoxRequest &ARequest) override
    {
        ButtonBoxes.append(ARequest);
        TAnswer answer;
        return Next(TKind::ButtonBox, ARequest.Text, answer) ? answer.Number : -1;
    }
    bool InputQuery(const TInputQueryRequest &ARequest, QString &AValue) override
    {
        InputQueries.append(ARequest);
        TAnswer answer;
        if (!Next(TKind::InputQuery, ARequest.Prompt, answer) || !answer.Ok)
            return false;
        AValue = answer.Value;
        return true;
    }

private:
    enum class TKind { MessageBox, ButtonBox, InputQuery };
    struct TAnswer
    {
        TKind Kind = TKind::MessageBox;
        int Number = 0;
        bool Ok = false;
        QString Value;
    };

    bool Next(TKind AKind, const QString &AText, TAnswer &AAnswer)
    {
        static const char *const kinds[] = {"message box", "button box", "input query"};
        if (m_script.empty() || m_script.front().Kind != AKind) {
            ADD_FAILURE() << "unexpected " << kinds[int(AKind)] << ": " << AText.toStdString();
            return false;
        }
        AAnswer = std::move(m_script.front());
        m_script.pop_front();
        return true;
    }

    std::deque<TAnswer> m_script;
    TDialogProvider *m_previous;
};
