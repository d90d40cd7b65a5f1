#pragma once

// The survey's texts given as options: Latin-1, as every text of a survey, or refused.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <initializer_list>

#include "dump/header_check.h"
#include "text/latin1_text.h"

namespace quarvo {

struct TextOption {
    const QCommandLineOption& option;
    const char* field;  // as the operator's message names it
};

// A character beyond Latin-1 would be stored as "?". The message for the first option that holds
// one, naming the field and the character; empty when none does.
inline QString unstorable_text(const QCommandLineParser& parser,
                               std::initializer_list<TextOption> texts) {
    for (const TextOption& text : texts) {
        const QString character = first_outside_latin1(parser.value(text.option));
        if (!character.isEmpty())
            return QStringLiteral(
                       "The %1 holds \"%2\", which the survey database cannot keep. Use only "
                       "letters of Western European languages.")
                .arg(QLatin1String(text.field), character);
    }
    return {};
}

// The trailer letter given as an option, refused as the import refuses it: a character beyond
// Latin-1, or a text that cannot be part of a batch number. Empty when it can be used.
inline QString trailer_option_refusal(const QCommandLineParser& parser,
                                      const QCommandLineOption& trailer) {
    QString unstorable = unstorable_text(parser, {{trailer, "trailer letter"}});
    if (!unstorable.isEmpty()) return unstorable;
    if (auto refusal = trailer_refusal(to_latin1(parser.value(trailer))))
        return from_latin1(*refusal);
    return {};
}

}  // namespace quarvo
