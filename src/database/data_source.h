#pragma once

// A data source of the main window (Data1 on Summary, Data7 on Radar) without any widget:
// controls are bound to its fields by two callbacks, one that sets the control's text and one
// that reads it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/database_location.h"

namespace quarvo {

class DataSource {
  public:
    using SetText = std::function<void(const std::string&)>;
    using GetText = std::function<std::string()>;

    // `record_source` is the table, such as "Summary" or "Radar".
    DataSource(DatabaseLocation location, QString record_source);

    // The control shows the field of the current row; commit stores what the control holds.
    void bind(std::string field, SetText set_text, GetText get_text);

    // The window's load: opens the table and makes its first row current, so every bound
    // control shows that row. An empty table leaves the controls as they are. The connection
    // stays open for the life of the data source.
    Result<Done, DatabaseFailure> open();

    // Recordset.AddNew: a new row becomes current and every bound control is cleared.
    void AddNew();

    // What a control bound to the field shows is set, as setting a bound label's caption does;
    // a field without a control keeps the text itself.
    void set_text(std::string_view field, const std::string& text);
    std::string text(std::string_view field) const;

    // Writes the current text of every bound control into the current row and stores it: the
    // new row after AddNew, otherwise the row that was current. An empty text stores no value.
    // A connection that was lost is opened anew.
    Result<Done, DatabaseFailure> commit();
    // The same on a connection of the caller's, inside its transaction: the row is stored with
    // the rest of that transaction's work, or not at all.
    Result<Done, DatabaseFailure> commit(Connection& connection);

    const QString& record_source() const { return record_source_; }

  private:
    struct Binding {
        std::string field;
        SetText set_text;
        GetText get_text;
        std::string own_text;  // for a field without a control
    };

    Binding* binding(std::string_view field);
    const Binding* binding(std::string_view field) const;
    Result<Connection*, DatabaseFailure> connection();
    Result<Done, DatabaseFailure> with_connection(
        Result<Done, DatabaseFailure> (DataSource::*work)(Connection&));
    Result<Done, DatabaseFailure> show_first_row(Connection& connection);
    Result<Done, DatabaseFailure> store_row(Connection& connection);

    DatabaseLocation location_;
    QString record_source_;
    std::vector<Binding> bindings_;
    std::optional<Connection> connection_;
    bool adding_ = false;
};

}  // namespace quarvo
