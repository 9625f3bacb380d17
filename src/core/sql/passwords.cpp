#include "core/sql/passwords.h"

#include "core/sql/lexer.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

QRegularExpression ignoringCase(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// MASTER_PASSWORD, OLD_PASSWORD, authentication_ldap_simple_bind_root_pwd, s3_secret_key as well.
const QString secretWord =
    QStringLiteral("(?:password|passwd|pwd|secret|secret_key|access_key|authentication_string|auth_string)");

// An account in an address: mysql://user:password@host. Bounded, since a text may have a million beginnings.
const QRegularExpression &addressWithAccount()
{
    static const QRegularExpression pattern(QStringLiteral("://[^\\s/:@]{0,255}:[^\\s@]{1,255}@"));
    return pattern;
}

bool isMisspelt(const QString &word)
{
    static const QRegularExpression pattern =
        ignoringCase(QStringLiteral("^(?:\\w*_)?(?!password$|passwd$)p[as]{1,3}w\\w{0,3}$"));
    return pattern.match(word).hasMatch();
}

// A statement put together from pieces: concat('set pass', 'word = ...').
bool isInPieces(const QString &text)
{
    static const QRegularExpression words = [] {
        QStringList spelt;
        for (const QString &word :
             {QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("identifiedby")})
            spelt << word.split(QString(), Qt::SkipEmptyParts).join(QStringLiteral("[\\s'\"|,+()]*+"));
        return ignoringCase(spelt.join(u'|'));
    }();
    for (auto found = words.globalMatch(text); found.hasNext();) {
        const QString match = found.next().captured();
        if (match.contains(u'\'') || match.contains(u'"'))
            return true;
    }
    return false;
}

bool writesServerAccounts(const QString &text)
{
    static const QRegularExpression table = ignoringCase(QStringLiteral(
        "\\bmysql\\W{0,9}\\.\\W{0,9}(user|global_priv|password_history|servers|slave_master_info)\\b"));
    static const QRegularExpression verb =
        ignoringCase(QStringLiteral("\\b(insert|replace|update|load|set)\\b"));
    return table.match(text).hasMatch() && verb.match(text).hasMatch();
}

QSet<QString> wordsOf(const char *words)
{
    const QStringList list = QString::fromLatin1(words).split(u' ');
    return {list.begin(), list.end()};
}

const QSet<QString> &verbs()
{
    static const QSet<QString> all = wordsOf(
        "alter analyze begin call change check create delete desc describe do drop execute explain flush "
        "grant handler insert install kill load lock optimize prepare rename repair replace revoke select "
        "set show start table update use values with");
    return all;
}

// A statement that holds a secret, taken apart.
class Reading {
public:
    explicit Reading(const QString &text);
    // Whether every secret in it surely stands in quotes, so that masking those is enough.
    bool isSure() const;
    QString masked() const;
    QString verb() const; // empty: none that is known

private:
    QString piece(const Token &token) const { return m_text.mid(token.start, token.length); }
    // Of the tokens that count, those without blanks and comments.
    QString word(std::size_t at) const; // in small letters; empty when it is none
    bool isSign(std::size_t at, QStringView sign) const;
    bool isQuoted(std::size_t at) const;
    bool isValue(std::size_t at) const;
    bool isSureIdentified(std::size_t at) const;
    bool isSureSecret(std::size_t at) const;
    bool definesAccount() const;

    const QString &m_text;
    std::vector<Token> m_tokens, m_read;
};

bool counts(const Token &token)
{
    return token.kind == TokenKind::Word || token.kind == TokenKind::Number ||
           token.kind == TokenKind::Text || token.kind == TokenKind::Name || token.kind == TokenKind::Sign;
}

// Digits that stand for text.
bool isCoded(const Token &token, const QString &piece)
{
    return token.kind == TokenKind::Number && (piece.endsWith(u'\'') || piece.startsWith(u"0x"));
}

Reading::Reading(const QString &text)
    : m_text(text)
    , m_tokens(sqlTokens(text))
{
    std::ranges::copy_if(m_tokens, std::back_inserter(m_read), counts);
}

QString Reading::word(std::size_t at) const
{
    return at < m_read.size() && m_read[at].kind == TokenKind::Word ? piece(m_read[at]).toLower() : QString();
}

bool Reading::isSign(std::size_t at, QStringView sign) const
{
    return at < m_read.size() && m_read[at].kind == TokenKind::Sign && piece(m_read[at]) == sign;
}

bool Reading::isQuoted(std::size_t at) const
{
    return at < m_read.size() &&
           (m_read[at].kind == TokenKind::Text || isCoded(m_read[at], piece(m_read[at])));
}

// What a secret is set to: a quoted text, a function of one, or a word that is no secret. Behind the text
// another clause begins; any other word may be the rest of a secret with a quote in it.
bool Reading::isValue(std::size_t at) const
{
    static const QSet<QString> plain = wordsOf("null default random");
    static const QSet<QString> clauses = wordsOf(
        "account and as attribute collate comment default else end engine failed_login_attempts for from "
        "group having in into is key like limit not null on or order password primary replace require "
        "retain then union unique using when where with xor");
    if (isQuoted(at))
        return word(at + 1).isEmpty() || clauses.contains(word(at + 1));
    return plain.contains(word(at)) || (!word(at).isEmpty() && isSign(at + 1, u"("));
}

// IDENTIFIED BY [PASSWORD] '...', IDENTIFIED WITH plugin [BY | AS | USING ...]
bool Reading::isSureIdentified(std::size_t at) const
{
    const auto sureBehind = [this](std::size_t by) {
        return isValue(by + (word(by) == u"password" && !isSign(by + 1, u"(") ? 1 : 0));
    };
    if (word(at + 1) == u"by")
        return sureBehind(at + 2);
    if (word(at + 1) != u"with" && word(at + 1) != u"via")
        return false;
    const QString joint = word(at + 3);
    const bool hasValue = joint == u"by" || joint == u"as" || joint == u"using";
    return !hasValue || sureBehind(at + 4);
}

bool Reading::definesAccount() const
{
    const QString what = word(1);
    return verb() == u"grant" || verb() == u"set" || verb() == u"change" || what == u"user" ||
           what == u"server";
}

// What follows a word that names a secret.
bool Reading::isSureSecret(std::size_t at) const
{
    static const QSet<QString> clauses = wordsOf("expire require history reuse for to optional and");
    if (isSign(at + 1, u"=") || isSign(at + 1, u":="))
        return isValue(at + 2);
    if (isSign(at + 1, u"("))
        return isQuoted(at + 2) || isSign(at + 2, u")");
    if (word(at + 1) == u"for") { // SET PASSWORD FOR account = ...
        for (std::size_t next = at + 2; next < m_read.size(); ++next)
            if (isSign(next, u"="))
                return isValue(next + 1);
    }
    if (isQuoted(at + 1))
        return isValue(at + 1);
    return word(at + 1).isEmpty() || !definesAccount() || clauses.contains(word(at + 1));
}

bool Reading::isSure() const
{
    static const QRegularExpression secret = ignoringCase(secretWord + u'$');
    // Where sql_mode has NO_BACKSLASH_ESCAPES other quotes may be the closing ones.
    const std::vector<Token> otherwise = sqlTokens(m_text, {.hasPlainBackslashes = true});
    // 'o'brien'': a quote inside of a text that was not doubled.
    const auto isBrokenText = [this](const Token &token, const Token &next) {
        const bool isText = token.kind == TokenKind::Text || isCoded(token, piece(token));
        return isText && (next.kind == TokenKind::Word || next.kind == TokenKind::Number ||
                          next.kind == TokenKind::Text);
    };
    const bool isOne = std::ranges::equal(m_tokens, otherwise, {}, &Token::length, &Token::length) &&
                       std::ranges::all_of(m_tokens, &Token::isClosed) &&
                       std::ranges::adjacent_find(m_tokens, isBrokenText) == m_tokens.end();
    if (!isOne || verb().isEmpty() || isInPieces(m_text) || writesServerAccounts(m_text))
        return false;
    QString bare;
    for (std::size_t at = 0; at < m_read.size(); ++at) {
        const QString found = word(at);
        if (m_read[at].kind != TokenKind::Text)
            bare += piece(m_read[at]);
        if (isMisspelt(found) || (found == u"identified" && !isSureIdentified(at)) ||
            (found != u"identified" && found.startsWith(u"id") && found.size() > 5 &&
             word(at + 1) == u"by") ||
            (secret.match(found).hasMatch() && !isSureSecret(at)))
            return false;
    }
    return !addressWithAccount().match(bare).hasMatch();
}

QString Reading::verb() const
{
    const auto first = std::ranges::find(m_read, TokenKind::Word, &Token::kind);
    if (first == m_read.end())
        return {};
    const QString found = piece(*first);
    return verbs().contains(found.toLower()) ? found : QString();
}

QString Reading::masked() const
{
    QString masked;
    for (const Token &token : m_tokens) {
        const QString text = piece(token);
        if (token.kind == TokenKind::Comment)
            masked += QStringLiteral("/***/");
        else if (token.kind == TokenKind::Text && text.endsWith(u'"'))
            masked += QStringLiteral("\"***\"");
        else if (token.kind == TokenKind::Text || isCoded(token, text))
            masked += QStringLiteral("'***'");
        else
            masked += text;
    }
    return masked;
}

} // namespace

bool holdsPassword(const QString &statement)
{
    static const QRegularExpression secret =
        ignoringCase(QStringLiteral("\\bidentified\\b|\\bid\\w{4,12}\\s+by\\b|") + secretWord +
                     QStringLiteral("\\b|(?:\\b|_)(?!passwords)p[as]{1,3}w\\w{0,3}\\b"));
    return secret.match(statement).hasMatch() || addressWithAccount().match(statement).hasMatch() ||
           isInPieces(statement) || writesServerAccounts(statement);
}

QString maskedPasswords(const QString &text)
{
    if (!holdsPassword(text))
        return text;
    const Reading reading(text);
    if (reading.isSure())
        return reading.masked();
    return reading.verb().isEmpty() ? QStringLiteral("***") : reading.verb() + QStringLiteral(" ***");
}

QString withoutQuotedPart(const QString &refusal)
{
    static const QRegularExpression quote(QStringLiteral("['\"]"));
    const qsizetype from = refusal.indexOf(quote), to = refusal.lastIndexOf(quote);
    // A mark without another one is an apostrophe.
    return from == to ? refusal : refusal.left(from) + QStringLiteral("'***'") + refusal.mid(to + 1);
}

QString maskedBeginning(std::string_view statement)
{
    constexpr std::size_t enough = 300;
    const std::string_view part = statement.substr(0, enough);
    const QString text = maskedPasswords(QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())));
    return part.size() < statement.size() ? text + QStringLiteral(" …") : text;
}
