#pragma once

#include "core/bloc/Bloc.h"
#include "features/account/bloc/AccountEvent.h"
#include "features/account/bloc/AccountState.h"

#include <memory>

class AccountRepository;

// The one state holder for accounts, shared by every page that shows or changes them. Each event's handler starts
// at once and overlaps with the others; each publishes AccountLoading and then exactly one result state.
class AccountBloc : public Bloc<AccountState, AccountEvent>
{
public:
    explicit AccountBloc(std::shared_ptr<AccountRepository> repository, QObject *parent = nullptr);
    ~AccountBloc() override;

protected:
    QCoro::Task<void> onEvent(AccountEvent event) override;

private:
    std::shared_ptr<AccountRepository> m_repository;
};
