#include "database/data_source.h"

#include <utility>

#include "database/record_set.h"

namespace quarvo {

DataSource::DataSource(DatabaseLocation location, QString record_source)
    : location_(std::move(location)), record_source_(std::move(record_source)) {}

DataSource::Binding* DataSource::binding(std::string_view field) {
    for (Binding& b : bindings_)
        if (b.field == field) return &b;
    return nullptr;
}

const DataSource::Binding* DataSource::binding(std::string_view field) const {
    for (const Binding& b : bindings_)
        if (b.field == field) return &b;
    return nullptr;
}

void DataSource::bind(std::string field, SetText set_text, GetText get_text) {
    if (Binding* existing = binding(field)) {
        existing->set_text = std::move(set_text);
        existing->get_text = std::move(get_text);
        return;
    }
    bindings_.push_back({std::move(field), std::move(set_text), std::move(get_text), {}});
}

Result<Connection*, DatabaseFailure> DataSource::connection() {
    if (connection_ && connection_->is_open()) return &*connection_;
    connection_.reset();
    auto opened = Connection::open(location_);
    if (!opened) return fail(std::move(opened).error());
    connection_.emplace(std::move(*opened));
    return &*connection_;
}

Result<Done, DatabaseFailure> DataSource::show_first_row(Connection& connection) {
    auto records = open_table(connection, record_source_);
    if (!records) return fail(std::move(records).error());
    if (!records->Eof())
        for (Binding& b : bindings_)
            set_text(b.field, records->Fields(b.field).Value.value_or(std::string()));
    return records->Close();
}

Result<Done, DatabaseFailure> DataSource::open() {
    return with_connection(&DataSource::show_first_row);
}

void DataSource::AddNew() {
    adding_ = true;
    for (Binding& b : bindings_) set_text(b.field, std::string());
}

void DataSource::set_text(std::string_view field, const std::string& text) {
    Binding* b = binding(field);
    if (b == nullptr) {
        bindings_.push_back({std::string(field), {}, {}, {}});
        b = &bindings_.back();
    }
    if (b->set_text)
        b->set_text(text);
    else
        b->own_text = text;
}

std::string DataSource::text(std::string_view field) const {
    const Binding* b = binding(field);
    if (b == nullptr) return {};
    return b->get_text ? b->get_text() : b->own_text;
}

Result<Done, DatabaseFailure> DataSource::store_row(Connection& connection) {
    auto records = open_table(connection, record_source_);
    if (!records) return fail(std::move(records).error());
    if (adding_) {
        records->AddNew();
    } else if (auto edited = records->Edit(); !edited) {
        return edited;
    }
    for (const Binding& b : bindings_) {
        std::string value = text(b.field);
        if (value.empty())
            records->Fields(b.field).Value.reset();
        else
            records->Fields(b.field).Value = std::move(value);
    }
    auto stored = records->Update();
    auto closed = records->Close();
    if (!stored) return stored;
    if (!closed) return closed;
    adding_ = false;
    return Done{};
}

Result<Done, DatabaseFailure> DataSource::commit() {
    return with_connection(&DataSource::store_row);
}

Result<Done, DatabaseFailure> DataSource::commit(Connection& connection) {
    return store_row(connection);
}

Result<Done, DatabaseFailure> DataSource::with_connection(
    Result<Done, DatabaseFailure> (DataSource::*work)(Connection&)) {
    auto connected = connection();
    if (!connected) return fail(std::move(connected).error());
    auto done = (this->*work)(**connected);
    // A server that went away: the next use connects again.
    if (!done && !(*connected)->is_open()) connection_.reset();
    return done;
}

}  // namespace quarvo
