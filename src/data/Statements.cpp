/*
 * Builds the SQL texts the data layer sends for bookings, rooms and accounts. Most values are
 * written into the text. Strings go through quoted(), which doubles quotes. Whole numbers go
 * through bare() and amounts through bareAmount(), and both throw for a non-empty text that is not
 * a plain number. Ints go through QString::number. The booking search and the arrival and
 * departure lists carry ? markers instead, whose values come from bookingSearchParams or the
 * caller in marker order. Multi-line statements come back as QStringList lines.
 */
#include "data/Statements.h"

#include "platform/AppError.h"
#include "platform/Regional.h"

namespace data::sql {

// Every single quote is doubled and the result wrapped in quotes, e.g. O'Neil becomes 'O''Neil'.
QString quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        out += c;
        if (c == QLatin1Char('\''))
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

namespace {

// Takes an optional sign, then digits with at most one point that follows a digit and is not last.
// "-12" and "3.5" pass; "1.", ".5", "+" and "1e3" fail.
bool isNumber(const QString& text, bool allowFraction)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (allowFraction && c == QLatin1Char('.') && !point && digits > 0)
            point = true;
        else
            return false;
    }
    return digits > 0 && !text.endsWith(QLatin1Char('.'));
}

} // namespace

QString bare(const QString& text)
{
    if (text.isEmpty() || isNumber(text, false))
        return text;
    platform::throwNotInteger(text);
}

QString bareAmount(const QString& text)
{
    QString out = text;
    // The regional decimal separator becomes a point first: with a comma, "12,50" becomes "12.50".
    // The error still quotes the text as typed.
    const QChar separator = platform::decimalSeparator();
    if (separator != QLatin1Char('.'))
        out.replace(separator, QLatin1Char('.'));
    if (out.isEmpty() || isNumber(out, true))
        return out;
    throw platform::AppError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

QString loginFilter(const QString& login)
{
    return QStringLiteral("LOGIN=") + quoted(login);
}

QStringList bookingAt(const QString& headerText, int row)
{
    return {QStringLiteral("select * from RES inner join OTV on OTV.ID=RES.OTV_ID"),
            QStringLiteral("where Date1=") + quoted(headerText) + QStringLiteral(" and ZALS_ID=") +
                QString::number(row)};
}

QString bookingDelete(int row, const QString& headerText)
{
    return QStringLiteral("delete from res where ZALS_ID=") + QString::number(row) + QStringLiteral(" and Date1=") +
           quoted(headerText);
}

QStringList bookingInsert(const BookingTexts& b)
{
    const QString sep = QStringLiteral(", ");
    // The new ID comes from the GEN_RES_ID generator, and the values follow the column order of
    // the INSERT line.
    QString values = QStringLiteral("values (GEN_ID(GEN_RES_ID,1),");
    values += quoted(b.client) + sep + quoted(b.tel) + sep + quoted(b.corp) + sep + quoted(b.turag) + sep;
    values += bare(b.vzros) + sep + bare(b.reb6) + sep + bare(b.reb12) + sep;
    values += QString::number(b.zalsId) + sep + quoted(b.date1) + sep + quoted(b.date2) + sep;
    values += bare(b.price) + QLatin1Char(',') + bare(b.skidka) + sep + bareAmount(b.oplata) + sep;
    values += quoted(b.garanty) + sep + QString::number(b.otvId) + QLatin1Char(')');
    return {QStringLiteral("INSERT INTO RES (ID, CLIENT, TEL, CORP, TURAG, VZROS, REB6, REB12, ZALS_ID, DATE1, "
                           "DATE2, PRICE, SKIDKA, OPLATA, GARANTY, OTV_ID)"),
            values};
}

QStringList bookingUpdate(const BookingTexts& b, const QString& id)
{
    QString set = QStringLiteral("UPDATE RES SET ");
    set += QStringLiteral("CLIENT=") + quoted(b.client);
    set += QStringLiteral(", TEL=") + quoted(b.tel);
    set += QStringLiteral(", CORP=") + quoted(b.corp);
    set += QStringLiteral(", TURAG=") + quoted(b.turag);
    set += QStringLiteral(", VZROS=") + bare(b.vzros);
    set += QStringLiteral(", REB6=") + bare(b.reb6);
    set += QStringLiteral(", REB12=") + bare(b.reb12);
    set += QStringLiteral(", ZALS_ID=") + QString::number(b.zalsId);
    set += QStringLiteral(", DATE1=") + quoted(b.date1);
    set += QStringLiteral(", DATE2=") + quoted(b.date2);
    set += QStringLiteral(", PRICE=") + bare(b.price);
    set += QStringLiteral(", SKIDKA=") + bare(b.skidka);
    set += QStringLiteral(", OPLATA=") + bareAmount(b.oplata);
    set += QStringLiteral(", GARANTY=") + quoted(b.garanty);
    set += QStringLiteral(", OTV_ID=") + QString::number(b.otvId);
    // The WHERE clause is a second line, and the id passes through bare(), so only a number can
    // follow RES.ID=.
    return {set, QStringLiteral("WHERE RES.ID=") + bare(id)};
}

QString roomLock(int room)
{
    // Setting NAME to itself changes no data but takes the row's write lock, which lockForSave
    // uses.
    return QStringLiteral("update ZALS set NAME=NAME where ID=") + QString::number(room);
}

QString bookingOverlaps(int room, const QString& date1, const QString& nightsEnd, const QString& excludeId)
{
    // Stored stays follow the nightsEnd rule: the CASE ends a stay at DATE2, or at DATE1+1 when
    // DATE2 is not later. A stay overlaps when its DATE1 is before the new end and the new arrival
    // is before its end.
    QString text = QStringLiteral("select ID, CLIENT, DATE1, DATE2 from RES where ZALS_ID=") + QString::number(room) +
                   QStringLiteral(" and DATE1<cast(") + quoted(nightsEnd) + QStringLiteral(" as date) and cast(") +
                   quoted(date1) +
                   QStringLiteral(" as date)<(case when DATE2>DATE1 then DATE2 else DATE1+1 end)");
    if (!excludeId.isEmpty())
        text += QStringLiteral(" and ID<>") + bare(excludeId);
    return text + QStringLiteral(" order by DATE1, ID");
}

QString bookingById(const QString& id)
{
    return QStringLiteral("select RES.*, OTV.NAME from RES left join OTV on OTV.ID=RES.OTV_ID where RES.ID=") +
           bare(id);
}

QString bookingLock(const QString& id)
{
    // WITH LOCK makes the select lock the row it returns.
    return QStringLiteral("select ID from RES where ID=") + bare(id) + QStringLiteral(" with lock");
}

QString roomName(int room)
{
    return QStringLiteral("select NAME from ZALS where ID=") + QString::number(room);
}

namespace {

// The text starts with "select " (seven characters), which bookingSearch cuts off with mid(7) so
// it can put FIRST n after select.
const QString kFoundColumns = QStringLiteral(
    "select R.ID, R.CLIENT, R.TEL, R.ZALS_ID, Z.NAME as ROOM, R.DATE1, R.DATE2, O.NAME as MANAGER");
// Bookings whose manager is gone are dropped here as from the board.
const QString kFoundFrom =
    QStringLiteral(" from RES R inner join OTV O on O.ID=R.OTV_ID left join ZALS Z on Z.ID=R.ZALS_ID");
// The telephone without the separators people type or leave out.
// The server would take a marker for the type of what it is compared with and
// refuse a longer text; no text longer than a guest's name can match.
const QString kTyped = QStringLiteral("cast(? as varchar(%1) character set win1251)").arg(kSearchTextMax);
// Strips from the stored telephone the same four separators that bareTel() strips from the typed
// text.
const QString kBareTel = QStringLiteral("replace(replace(replace(replace(R.TEL,' ',''),'-',''),'(',''),')','')");

QString bareTel(const QString& text)
{
    QString out = text;
    for (const char c : {' ', '-', '(', ')'})
        out.remove(QLatin1Char(c));
    return out;
}

} // namespace

QString bookingSearch(SearchMatch match, const QString& typed, const QDate& today, int limit)
{
    QString where;
    if (match == SearchMatch::Start) {
        // Must stay the expression of the index RES_CLIENT_FIND (db/search.sql),
        // or the server reads every booking.
        where = QStringLiteral(" where cast(R.CLIENT as varchar(30) character set utf8) collate unicode_ci_ai "
                               "starting with ") +
                kTyped + QStringLiteral(" or R.TEL starting with ") + kTyped;
    } else {
        // Anywhere reads every booking, so each column is read plainly
        // unless the text needs more: CONTAINING ignores letter case by
        // itself, "ё" is folded only for a text with "е" or "ё" in it, and a
        // telephone's separators dropped only for a text of digits.
        const bool yo = typed.contains(QChar(0x0435), Qt::CaseInsensitive) ||
                        typed.contains(QChar(0x0451), Qt::CaseInsensitive);
        const QString tel = bareTel(typed);
        // Digit mode needs a non-empty text made only of digits and plus signs once the separators
        // are gone, e.g. "(050) 12-34" gives "0501234".
        bool digits = !tel.isEmpty();
        for (const QChar c : tel)
            digits = digits && (c.isDigit() || c == QLatin1Char('+'));
        where = QStringLiteral(" where ") +
                (yo ? QStringLiteral("replace(upper(R.CLIENT),'Ё','Е')") : QStringLiteral("R.CLIENT")) +
                QStringLiteral(" containing ") + kTyped + QStringLiteral(" or ") +
                (digits ? kBareTel : QStringLiteral("R.TEL")) + QStringLiteral(" containing ") + kTyped;
    }
    // Today is written as a dd.MM.yyyy literal cast to date.
    const QString t = QStringLiteral("cast(") + quoted(today.toString(QStringLiteral("dd.MM.yyyy"))) +
                      QStringLiteral(" as date)");
    // Rank order: a stay around today comes first (0), a future stay by days until arrival, a past
    // stay by days since departure. With today 10.05, an arrival on 13.05 ranks 3 and a departure
    // on 08.05 ranks 2. Ties go to the later arrival first, then to ID.
    return QStringLiteral("select first ") + QString::number(limit) + QLatin1Char(' ') + kFoundColumns.mid(7) +
           kFoundFrom + where + QStringLiteral(" order by case when R.DATE1<=") + t + QStringLiteral(" and R.DATE2>=") +
           t + QStringLiteral(" then 0 when R.DATE1>") + t + QStringLiteral(" then R.DATE1-") + t +
           QStringLiteral(" else ") + t + QStringLiteral("-R.DATE2 end, R.DATE1 desc, R.ID");
}

QList<QVariant> bookingSearchParams(SearchMatch match, const QString& typed)
{
    // Start sends the text as typed to both markers, for the client prefix and the telephone
    // prefix.
    if (match == SearchMatch::Start)
        return {typed, typed};
    // The client value is always upper-cased with Ё folded to Е. CONTAINING ignores case, so it
    // matches the plain column and, for a text with е or ё, the folded one. The telephone value is
    // the separator-free text only in digit mode, to match kBareTel.
    QString folded = typed.toUpper();
    folded.replace(QChar(0x0401), QChar(0x0415)); // Ё -> Е
    const QString tel = bareTel(typed);
    bool digits = !tel.isEmpty();
    for (const QChar c : tel)
        digits = digits && (c.isDigit() || c == QLatin1Char('+'));
    return {folded, digits ? tel : typed};
}

QString bookingsArriving()
{
    // The one ? marker takes the arrival date. The list adds the guest counts and sorts by room.
    return kFoundColumns + QStringLiteral(", R.VZROS, R.REB6, R.REB12") + kFoundFrom +
           QStringLiteral(" where R.DATE1=? order by R.ZALS_ID, R.CLIENT, R.ID");
}

QString bookingsLeaving()
{
    return kFoundColumns + QStringLiteral(", R.VZROS, R.REB6, R.REB12") + kFoundFrom +
           QStringLiteral(" where R.DATE2=? order by R.ZALS_ID, R.CLIENT, R.ID");
}

QStringList accountInsert(const QString& name, const QString& doljn, const QString& login, const QString& pwd)
{
    // The ID comes from the GEN_OTV_ID generator, and every value is quoted.
    return {QStringLiteral("INSERT INTO OTV (ID, NAME, DOLJN, Login, pwd) "),
            QStringLiteral("values (GEN_ID(GEN_OTV_ID,1),") + quoted(name) + QStringLiteral(", ") + quoted(doljn) +
                QStringLiteral(", ") + quoted(login) + QStringLiteral(", ") + quoted(pwd) + QLatin1Char(')')};
}

QStringList accountUpdate(const QString& name, const QString& doljn, const QString& login, const QString& pwd,
                          const QString& id)
{
    return {QStringLiteral("Update OTV set NAME=") + quoted(name) + QStringLiteral(", DOLJN=") + quoted(doljn) +
            QStringLiteral(", LOGIN=") + quoted(login) + QStringLiteral(", PWD=") + quoted(pwd) +
            QStringLiteral(" where id=") + bare(id)};
}

// A non-empty id that is not a whole number throws from bare() before any text is returned.
QString accountDelete(const QString& id)
{
    return QStringLiteral("delete from OTV where id = ") + bare(id);
}

} // namespace data::sql
