#include "database/statement.h"

#include <QtGlobal>

#include <mutex>

#include "database/connection.h"

namespace quarvo {
namespace {

thread_local int freeing = 0;
QtMessageHandler next_handler = nullptr;

// Qt's PostgreSQL driver frees each prepared statement on the server when the statement goes,
// and when the connection has gone meanwhile it says so on standard error, beside the failure
// that the operator is told in plain words. The server frees them with the session.
void without_freeing_warnings(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (freeing > 0 && type == QtWarningMsg &&
        message.startsWith(QLatin1String("Unable to free statement")))
        return;
    next_handler(type, context, message);
}

// While it lives, this thread's statements are freed without the driver's warning.
class Freeing {
  public:
    Freeing() {
        static std::once_flag installed;
        std::call_once(installed, [] {
            // The handler before ours stands in for the moment between the two calls.
            next_handler = qInstallMessageHandler(nullptr);
            qInstallMessageHandler(without_freeing_warnings);
        });
        ++freeing;
    }
    ~Freeing() { --freeing; }
    Freeing(const Freeing&) = delete;
    Freeing& operator=(const Freeing&) = delete;
};

}  // namespace

Statement::Statement(Connection& connection)
    : connection_(connection), query_(std::in_place, connection.database()) {}

Statement::~Statement() {
    const auto waiting = connection_.waiting();
    const Freeing quietly;
    query_.reset();
}

bool Statement::usable() {
    if (connection_.is_open()) return true;
    if (!gone_.isValid())
        gone_ = QSqlError(QStringLiteral("Unable to run the statement"),
                          QStringLiteral("no connection to the server"), QSqlError::ConnectionError,
                          QStringLiteral("08006"));
    return false;
}

void Statement::set_forward_only() {
    query_->setForwardOnly(true);
}

void Statement::read_numbers_exactly() {
    query_->setNumericalPrecisionPolicy(QSql::HighPrecision);
}

bool Statement::prepare(const QString& statement) {
    if (!usable()) return false;
    pending_ = statement;
    values_.clear();
    return true;
}

void Statement::bind(int place, const QVariant& value) {
    if (!pending_) {
        query_->bindValue(place, value);
        return;
    }
    const auto at = static_cast<std::size_t>(place);
    if (values_.size() <= at) values_.resize(at + 1);
    values_[at] = value;
}

void Statement::add_bind(const QVariant& value) {
    if (!pending_) {
        query_->addBindValue(value);
        return;
    }
    values_.push_back(value);
}

bool Statement::exec() {
    if (!usable()) return false;
    const auto waiting = connection_.waiting();
    if (pending_ && values_.empty()) return query_->exec(*pending_);
    if (pending_) {
        {
            // A statement prepared before is freed first.
            const Freeing quietly;
            if (!query_->prepare(*pending_)) return false;
        }
        for (std::size_t i = 0; i < values_.size(); ++i)
            query_->bindValue(static_cast<int>(i), values_[i]);
        pending_.reset();
        values_.clear();
    }
    return query_->exec();
}

bool Statement::exec(const QString& statement) {
    if (!usable()) return false;
    pending_.reset();
    values_.clear();
    const auto waiting = connection_.waiting();
    return query_->exec(statement);
}

bool Statement::next() {
    const auto waiting = connection_.waiting();
    return query_->next();
}

void Statement::finish() {
    const auto waiting = connection_.waiting();
    query_->finish();
}

// Of a select that is not read forward only, the driver looks up each column's table on the
// server.
QSqlRecord Statement::record() {
    if (!usable()) return {};
    const auto waiting = connection_.waiting();
    return query_->record();
}

QSqlError Statement::error() const {
    return gone_.isValid() ? gone_ : query_->lastError();
}

}  // namespace quarvo
