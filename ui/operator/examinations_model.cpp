/*
 * Turns results files into table rows and serves them to views, with a proxy that narrows and
 * sorts them. RowOf takes the summary's cells for a file and picks them by column name into an
 * ExaminationRow. The model stores the rows in a vector and keeps a hash from path to position
 * beside it; the methods that add or remove rows have to keep the two in step and announce the
 * change to the views. data() answers either with display text or with a raw value under
 * kSortRole, which the proxy sorts by, while its filter reads the rows directly.
 */
#include "ui/operator/examinations_model.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace telvor {

namespace {

// Gives the position of a summary column, used as the index into the cells, which run in the same
// order. The name must be one the summary has: for an unknown one the result is the number of
// columns, which is past the last cell.
std::size_t ColumnIndex(const char* name) {
    const std::vector<SummaryColumn>& columns = SummaryColumns();
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [name](const SummaryColumn& c) { return c.name == name; });
    return static_cast<std::size_t>(it - columns.begin());
}

// A cell that holds anything other than a double comes back as no value, so an empty cell stays
// distinct from 0.
std::optional<double> DecimalCell(const std::vector<SummaryCell>& cells, const char* name) {
    if (const double* value = std::get_if<double>(&cells[ColumnIndex(name)])) {
        return *value;
    }
    return std::nullopt;
}

QString Decimal(const std::optional<double>& value, int decimals) {
    return value ? QLocale().toString(*value, 'f', decimals) : QString();
}

// A missing value becomes a very low double rather than an invalid variant, so it compares as a
// number and sorts below the real values.
QVariant SortValue(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant(-1e300);
}

} // namespace

int ExaminationRow::NPlusTotal() const {
    int total = 0;
    // A set without a value adds nothing: 7, none and 9 give 16.
    for (const std::optional<int>& n : nPlus) {
        total += n.value_or(0);
    }
    return total;
}

ExaminationRow RowOf(const QString& path, const FileStamp& stamp, const FolderExamination& examination) {
    const std::vector<SummaryCell> cells = SummaryCells(examination.stem, examination.data);
    ExaminationRow row;
    row.path = path;
    row.stamp = stamp;
    row.stem = QString::fromStdString(examination.stem);
    row.code = QString::fromStdString(examination.data.code);
    row.name = QString::fromStdString(examination.data.name);
    row.operatorName = OperatorNameOf(examination.data);
    // Without a recorded time `registered` stays an invalid QDateTime, which the table shows as
    // empty text.
    if (const auto* t = std::get_if<LocalDateTime>(&cells[ColumnIndex("registered_at")])) {
        row.registered =
            QDateTime(QDate(t->year, t->month, t->day), QTime(t->hour, t->minute, t->second, t->millisecond));
    }
    // std::get throws when the alternative is another one, so this cell has to be a bool for every
    // examination.
    const bool complete = std::get<bool>(cells[ColumnIndex("complete")]);
    // Recovered takes precedence: a recovered examination is shown as such even when its data is
    // complete.
    row.state = examination.recovered ? ExaminationRow::State::Recovered
                : complete            ? ExaminationRow::State::Complete
                                      : ExaminationRow::State::Incomplete;
    for (int n = 1; n <= kSets; ++n) {
        // Column names count from 1 and the array from 0, so N_plus_1 goes to nPlus[0]. A cell
        // that is not an integer leaves its element empty, and the table shows a blank instead of
        // 0.
        const std::string column = "N_plus_" + std::to_string(n);
        if (const auto* value = std::get_if<std::int64_t>(&cells[ColumnIndex(column.c_str())])) {
            row.nPlus[static_cast<std::size_t>(n - 1)] = static_cast<int>(*value);
        }
    }
    row.tcp = DecimalCell(cells, "Tcp");
    row.sd = DecimalCell(cells, "SD");
    row.v = DecimalCell(cells, "V");
    row.scale = DecimalCell(cells, "scale");
    return row;
}

ExaminationsModel::ExaminationsModel(QObject* parent) : QAbstractTableModel(parent) {}

int ExaminationsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat. Qt asks for children of cells too, and a valid parent has to answer 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ExaminationsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

QString ExaminationsModel::StateText(ExaminationRow::State state) {
    // With no default branch, the compiler can warn when a new state is added without a text.
    switch (state) {
    case ExaminationRow::State::Complete:
        return tr("полное");
    case ExaminationRow::State::Incomplete:
        return tr("неполное");
    case ExaminationRow::State::Recovered:
        break;
    }
    return tr("восстановлено из журнала");
}

QVariant ExaminationsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const ExaminationRow& row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        // Relies on the order of Column: the text columns stand before NPlus1, the numeric ones
        // from it on.
        return column >= NPlus1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    if (role != Qt::DisplayRole && role != kSortRole) {
        return {};
    }
    const bool sort = role == kSortRole;
    if (column >= NPlus1 && column < NPlus1 + kSets) {
        const std::optional<int>& n = row.nPlus[static_cast<std::size_t>(column - NPlus1)];
        // For sorting, a set without a value is -1, which puts it below a set with 0.
        return sort ? QVariant(n.value_or(-1)) : (n ? QVariant(*n) : QVariant(QString()));
    }
    switch (column) {
    case Code:
        return row.code;
    case Name:
        return row.name;
    case Registered:
        // Sorting uses the date-time itself, which keeps the milliseconds that the displayed text
        // leaves out.
        return sort ? QVariant(row.registered)
                    : QVariant(row.registered.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case Operator:
        return row.operatorName;
    case State:
        // Sorts by the order of the State enumeration, not by the alphabet of the translated
        // texts.
        return sort ? QVariant(static_cast<int>(row.state)) : QVariant(StateText(row.state));
    case Tcp:
        return sort ? SortValue(row.tcp) : QVariant(Decimal(row.tcp, 2));
    case Sd:
        return sort ? SortValue(row.sd) : QVariant(Decimal(row.sd, 2));
    case V:
        return sort ? SortValue(row.v) : QVariant(Decimal(row.v, 2));
    case Scale:
        return sort ? SortValue(row.scale) : QVariant(Decimal(row.scale, 4));
    default:
        return {};
    }
}

QVariant ExaminationsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return ColumnTitle(section);
}

QString ExaminationsModel::ColumnTitle(int column) {
    if (column >= NPlus1 && column < NPlus1 + kSets) {
        // The sets are numbered from 1: the column NPlus1 is titled "N+ 1", and NPlus1 + 2 is "N+
        // 3".
        return tr("N+ %1").arg(column - NPlus1 + 1);
    }
    switch (column) {
    case Code:
        return tr("Код");
    case Name:
        return tr("Фамилия И.О.");
    case Registered:
        return tr("Дата и время");
    case Operator:
        return tr("Оператор");
    case State:
        return tr("Обследование");
    case Tcp:
        return QStringLiteral("Tcp");
    case Sd:
        return QStringLiteral("SD");
    case V:
        return QStringLiteral("V");
    case Scale:
        return tr("Масштаб");
    default:
        return {};
    }
}

// Known paths are overwritten at once; new ones are gathered and inserted as one block, so the
// views get a single insertion. New paths are checked against the index and not against each
// other, so each should occur once in `rows`.
void ExaminationsModel::Put(std::vector<ExaminationRow> rows) {
    std::vector<ExaminationRow> added;
    for (ExaminationRow& row : rows) {
        const auto it = index_.constFind(row.path);
        if (it == index_.constEnd()) {
            added.push_back(std::move(row));
            continue;
        }
        rows_[static_cast<std::size_t>(*it)] = std::move(row);
        emit dataChanged(index(*it, 0), index(*it, Count - 1));
    }
    // An insertion of no rows would give Qt a last row before the first.
    if (added.empty()) {
        return;
    }
    const int first = static_cast<int>(rows_.size());
    // Must come before rows_ grows, and the last row is inclusive: 3 rows added to 10 are
    // announced as 10 to 12.
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    for (ExaminationRow& row : added) {
        // The path is indexed before the row is moved from, and the size before push_back is the
        // position the row will take.
        index_.insert(row.path, static_cast<int>(rows_.size()));
        rows_.push_back(std::move(row));
    }
    endInsertRows();
}

void ExaminationsModel::Remove(const QString& path) {
    const auto it = index_.constFind(path);
    if (it == index_.constEnd()) {
        return;
    }
    const int at = *it;
    beginRemoveRows({}, at, at);
    rows_.erase(rows_.begin() + at);
    // The rows after the removed one move up, so their stored positions are stale: after removing
    // row 2 of five, rows 3 and 4 become 2 and 3. The whole index is rebuilt.
    index_.clear();
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        index_.insert(rows_[static_cast<std::size_t>(i)].path, i);
    }
    endRemoveRows();
}

void ExaminationsModel::RemoveAllBut(const QSet<QString>& paths) {
    // The paths are collected first because Remove erases from rows_, which would break the loop
    // over it. They are removed one by one since they need not be adjacent.
    QStringList gone;
    for (const ExaminationRow& row : rows_) {
        if (!paths.contains(row.path)) {
            gone << row.path;
        }
    }
    for (const QString& path : gone) {
        Remove(path);
    }
}

void ExaminationsModel::Clear() {
    beginResetModel();
    rows_.clear();
    index_.clear();
    endResetModel();
}

// The pointer leads into rows_, so it holds only until the next Put, Remove, RemoveAllBut or
// Clear. An unknown path gives null.
const ExaminationRow* ExaminationsModel::Find(const QString& path) const {
    const auto it = index_.constFind(path);
    return it == index_.constEnd() ? nullptr : &rows_[static_cast<std::size_t>(*it)];
}

ExaminationsFilter::ExaminationsFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(ExaminationsModel::kSortRole);
    setDynamicSortFilter(true);
}

void ExaminationsFilter::SetCode(const QString& code) {
    // Trimming makes an entry of spaces alone count as empty, which means no filter on the code.
    code_ = code.trimmed();
    invalidateFilter();
}

void ExaminationsFilter::SetName(const QString& name) {
    name_ = name.trimmed();
    invalidateFilter();
}

void ExaminationsFilter::SetDates(const QDate& from, const QDate& to) {
    from_ = from;
    to_ = to;
    invalidateFilter();
}

// All conditions that are set must hold, and both end dates belong to the range. The cast requires
// the source model to be an ExaminationsModel, since the row is read from it directly and not
// through data().
bool ExaminationsFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const auto* model = static_cast<const ExaminationsModel*>(sourceModel());
    const ExaminationRow& row = model->Row(sourceRow);
    if (!code_.isEmpty() && !row.code.contains(code_, Qt::CaseInsensitive)) {
        return false;
    }
    if (!name_.isEmpty() && !row.name.contains(name_, Qt::CaseInsensitive)) {
        return false;
    }
    const QDate date = row.registered.date();
    return (from_.isNull() || date >= from_) && (to_.isNull() || date <= to_);
}

} // namespace telvor
