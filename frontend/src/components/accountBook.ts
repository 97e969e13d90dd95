// The accounts a screen lists and changes. Every change asks the core for
// the list again once it succeeded; failures go to the console only.

import { createSignal, type Accessor } from "solid-js";
import { addOfflineAccount, getAccounts, removeAccount, setActiveAccount, type AccountInfo } from "../api/accounts";
import { errorText } from "../core/errorText";
import type { Scope } from "../core/scope";

/** The name an offline account is added with: trimmed, or null when nothing is left. */
export function offlineNameToAdd(text: string): string | null {
  const name = text.trim();
  return name === "" ? null : name;
}

export interface AccountBook {
  /** As `get_accounts` last answered; empty until then. */
  accounts: Accessor<AccountInfo[]>;
  refresh(): Promise<void>;
  choose(uuid: string): Promise<void>;
  remove(uuid: string): Promise<void>;
  /** Adds an offline account when the trimmed name is not empty. */
  addOffline(text: string): Promise<void>;
}

export function createAccountBook(scope: Scope): AccountBook {
  const [accounts, setAccounts] = createSignal<AccountInfo[]>([]);

  async function refresh() {
    try {
      const list = await getAccounts();
      if (scope.alive) setAccounts(Array.isArray(list) ? list : []);
    } catch (e) {
      console.error("Failed to load accounts:", errorText(e));
    }
  }

  async function change(label: string, call: () => Promise<unknown>) {
    try {
      await call();
    } catch (e) {
      console.error(label, errorText(e));
      return;
    }
    if (scope.alive) await refresh();
  }

  return {
    accounts,
    refresh,
    choose: (uuid) => change("Failed to set active account:", () => setActiveAccount(uuid)),
    remove: (uuid) => change("Failed to remove account:", () => removeAccount(uuid)),
    async addOffline(text) {
      const name = offlineNameToAdd(text);
      if (name !== null) await change("Failed to add offline account:", () => addOfflineAccount(name));
    },
  };
}
