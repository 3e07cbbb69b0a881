#pragma once
// The examinations of the results folder as the rows of a table: the values the summary gives,
// one row per results file, and the filter the operator narrows them with.

#include <QAbstractTableModel>
#include <QDateTime>
#include <QSortFilterProxyModel>
#include <QString>

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "results/storage/summary.h"

namespace telvor {

// The operator field of a results file; empty where the file has none.
inline QString OperatorNameOf(const ExaminationData&) {
    return {};
}

// What tells a file apart from its earlier self: a rewrite, a rename over it.
struct FileStamp {
    qint64 modifiedMs = 0;
    qint64 size = -1;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct ExaminationRow {
    enum class State { Complete, Incomplete, Recovered };
    QString path; // absolute
    FileStamp stamp;
    QString stem;
    QString code;
    QString name;
    QString operatorName;
    QDateTime registered; // the local time recorded, as the summary gives it
    State state = State::Incomplete;
    std::array<std::optional<int>, kSets> nPlus{};
    std::optional<double> tcp;
    std::optional<double> sd;
    std::optional<double> v;
    std::optional<double> scale;

    // N+ over the sets done.
    int NPlusTotal() const;
};

// The row of one results file, from the summary's cells of it.
ExaminationRow RowOf(const QString& path, const FileStamp& stamp, const FolderExamination& examination);

class ExaminationsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Code,
        Name,
        Registered,
        Operator,
        State,
        NPlus1,
        Tcp = NPlus1 + kSets,
        Sd,
        V,
        Scale,
        Count
    };
    // The value a column sorts by.
    static constexpr int kSortRole = Qt::UserRole;

    explicit ExaminationsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // New files are appended, files read again replaced in place.
    void Put(std::vector<ExaminationRow> rows);
    // Rows whose file is not among `paths`.
    void RemoveAllBut(const QSet<QString>& paths);
    void Remove(const QString& path);
    void Clear();

    const ExaminationRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    const std::vector<ExaminationRow>& Rows() const { return rows_; }
    const ExaminationRow* Find(const QString& path) const;

    static QString StateText(ExaminationRow::State state);
    // A column's title, as its header shows it.
    static QString ColumnTitle(int column);

private:
    std::vector<ExaminationRow> rows_;
    QHash<QString, int> index_;
};

// By code and name (parts of them, any letter case) and by the date of registration.
class ExaminationsFilter final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ExaminationsFilter(QObject* parent = nullptr);
    void SetCode(const QString& code);
    void SetName(const QString& name);
    // Either end may be left open (a null date).
    void SetDates(const QDate& from, const QDate& to);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString code_;
    QString name_;
    QDate from_;
    QDate to_;
};

} // namespace telvor
