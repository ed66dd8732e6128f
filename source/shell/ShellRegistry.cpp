/*
 * Stores factories, callbacks and commands in maps and hands out copies of them by key. The
 * Register, Unregister and Registered functions are thin wrappers: the pair of key and value types
 * they pass to the Registry template picks the map they share. Looking up an absent key gives an
 * empty value, so callers must test the result before calling it. The supply price rule stands
 * apart in a single slot. The fixed tables at the end tie manager and form ids to class names and
 * do not depend on what has been registered.
 */
#include "shell/ShellRegistry.h"

#include <map>

namespace senvara::shell {

namespace {

// One registry per kind of registration, keyed by its id.
template <class Key, class Value>
std::map<Key, Value> &Registry()
{
    // Built on the first call, so a registration made while other static objects are still being
    // constructed finds a ready map. A new kind of registration that reused both the key type and
    // the value type of an existing one would share its map.
    static std::map<Key, Value> entries;
    return entries;
}

template <class Key, class Value>
Value Lookup(const Key &key)
{
    // find is used because operator[] would insert an empty entry for an unknown key. The result
    // is a copy, so it stays usable after the key is unregistered or replaced.
    const auto &entries = Registry<Key, Value>();
    const auto it = entries.find(key);
    return it == entries.end() ? Value{} : it->second;
}

} // namespace

void RegisterBasicManager(TBasicManagerId id, TBasicManagerFactory factory)
{
    // Assigning through operator[] lets a later registration win; emplace would keep the first
    // one.
    Registry<TBasicManagerId, TBasicManagerFactory>()[id] = std::move(factory);
}

void UnregisterBasicManager(TBasicManagerId id)
{
    Registry<TBasicManagerId, TBasicManagerFactory>().erase(id);
}

TBasicManagerFactory RegisteredBasicManager(TBasicManagerId id)
{
    return Lookup<TBasicManagerId, TBasicManagerFactory>(id);
}

void RegisterBasicForm(TBasicFormId id, TBasicFormFactory factory)
{
    Registry<TBasicFormId, TBasicFormFactory>()[id] = std::move(factory);
}

void UnregisterBasicForm(TBasicFormId id)
{
    Registry<TBasicFormId, TBasicFormFactory>().erase(id);
}

TBasicFormFactory RegisteredBasicForm(TBasicFormId id)
{
    return Lookup<TBasicFormId, TBasicFormFactory>(id);
}

void RegisterBasicService(TBasicService number, TBasicServiceFn fn)
{
    Registry<TBasicService, TBasicServiceFn>()[number] = std::move(fn);
}

void UnregisterBasicService(TBasicService number)
{
    Registry<TBasicService, TBasicServiceFn>().erase(number);
}

TBasicServiceFn RegisteredBasicService(TBasicService number)
{
    return Lookup<TBasicService, TBasicServiceFn>(number);
}

namespace {

TSupplyPriceRule &SupplyPriceRule()
{
    static TSupplyPriceRule rule;
    return rule;
}

} // namespace

void RegisterSupplyPriceRule(TSupplyPriceRule rule)
{
    SupplyPriceRule() = std::move(rule);
}

void UnregisterSupplyPriceRule()
{
    // A std::function assigned nullptr is empty, which is also the slot's initial state.
    SupplyPriceRule() = nullptr;
}

bool SupplyPriceWithheld(const QString &rights)
{
    const TSupplyPriceRule &rule = SupplyPriceRule();
    // Without a rule the price is not withheld. The first test is needed because calling an empty
    // std::function throws std::bad_function_call.
    return rule && rule(rights);
}

void RegisterBuilderComponent(TBuilderComponent id, TBuilderComponentFactory factory)
{
    Registry<TBuilderComponent, TBuilderComponentFactory>()[id] = std::move(factory);
}

void UnregisterBuilderComponent(TBuilderComponent id)
{
    Registry<TBuilderComponent, TBuilderComponentFactory>().erase(id);
}

TBuilderComponentFactory RegisteredBuilderComponent(TBuilderComponent id)
{
    return Lookup<TBuilderComponent, TBuilderComponentFactory>(id);
}

void RegisterShellCommand(const QString &name, TShellCommand command)
{
    Registry<QString, TShellCommand>()[name] = std::move(command);
}

void UnregisterShellCommand(const QString &name)
{
    Registry<QString, TShellCommand>().erase(name);
}

TShellCommand RegisteredShellCommand(const QString &name)
{
    // An unknown name gives a command with both members empty. An empty available means "always
    // available", so a caller has to test run to learn whether the command exists.
    return Lookup<QString, TShellCommand>(name);
}

const QList<TBasicManagerRow> &BasicManagerRows()
{
    using M = TBasicManagerId;
    static const QList<TBasicManagerRow> rows = {
        {M::MatMan, "TMatMan"},
        {M::THMatMan, "TTHMatMan"},
        {M::EmployeeMan, "TEmployeeMan"},
        {M::SysUserMan, "TSysUserMan"},
        {M::SuppliersMan, "TSuppliersMan"},
        {M::LibMan, "TLibMan"},
        {M::UserTypeMan, "TUserTypeMan"},
        {M::BuyerMan, "TBuyerMan"},
        {M::MatSupplyRelationMan, "TMatSupplyRelationMan"},
        {M::InLibPriceInfoMan, "TInLibPriceInfoMan"},
        {M::OutLibPriceInfoMan, "TOutLibPriceInfoMan"},
        {M::BatchStockPriceInfoMan, "TBatchStockPriceInfoMan"},
        {M::LogMan, "TLogMan"},
        {M::FlowControlMan, "TFlowControlMan"},
        {M::UserResMan, "TUserResMan"},
    };
    return rows;
}

const QList<TBasicFormRow> &BasicFormRows()
{
    using F = TBasicFormId;
    // SupplyRelationForm and LibSupplyRelationForm share one class name and caption, so a row is
    // identified by its id and not by its class name.
    static const QList<TBasicFormRow> rows = {
        {F::InLibPriceInfoForm, "TInLibPriceInfoForm", "入库价格信息"},
        {F::OutLibPriceInfoForm, "TOutLibPriceInfoForm", "出库信息"},
        {F::BatchStockPriceInfoForm, "TBatchStockPriceInfoForm", "批次库存价格信息"},
        {F::SupplyRelationForm, "TSupplyRelationForm", "供应明细"},
        {F::LibSupplyRelationForm, "TSupplyRelationForm", "供应明细"},
        {F::MatRelationForm, "TMatRelationForm", "供应材料"},
        {F::EmployeeManForm, "TEmployeeManForm", "员工管理"},
        {F::ResPictureForm, "TResPictureForm", "材料图片浏览"},
        {F::UserResManForm, "TUserResManForm", "子材料列表"},
        {F::MatManForm, "TMatManForm", "材料管理"},
        {F::THMatManForm, "TTHMatManForm", "材料替换关系建立"},
        {F::SysUserManForm, "TSysUserManForm", "系统用户管理"},
        {F::LogForm, "TLogForm", "系统日志"},
        {F::SuppliersManForm, "TSuppliersManForm", "供应商管理"},
        {F::LibManForm, "TLibManForm", "仓库管理"},
        {F::RightsForm, "TRightsForm", "用户角色管理"},
        {F::BuyerForm, "TBuyerManForm", "买家管理"},
    };
    return rows;
}

const char *BasicManagerClass(TBasicManagerId id)
{
    for (const TBasicManagerRow &row : BasicManagerRows()) {
        if (row.id == id)
            return row.className;
    }
    // An id without a row gives an empty string, not a null pointer, so the result can be used as
    // a C string unchecked.
    return "";
}

const char *BasicFormClass(TBasicFormId id)
{
    for (const TBasicFormRow &row : BasicFormRows()) {
        if (row.id == id)
            return row.className;
    }
    return "";
}

} // namespace senvara::shell
