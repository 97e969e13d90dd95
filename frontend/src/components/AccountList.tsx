// The stored accounts as rows: a click on a row chooses the account, the
// cross removes it, "Reconectar" (Microsoft accounts only) starts a new
// sign-in. Names come from outside and are shown as text.

import { For, Show } from "solid-js";
import type { AccountInfo } from "../api/accounts";
import { AVATAR_SERVICE_URL } from "../config";
import "./AccountList.css";

/** The avatar service's face of an account; offline accounts get the default face. */
export function avatarUrl(account: Pick<AccountInfo, "name" | "type">, base = AVATAR_SERVICE_URL): string {
  const who = account.type === "offline" ? "steve" : encodeURIComponent(account.name);
  return `${base}/avatar/${who}`;
}

/** "microsoft" reads "Microsoft". */
export function accountTypeLabel(type: string): string {
  return type.charAt(0).toUpperCase() + type.slice(1);
}

export interface AccountListProps {
  accounts: readonly AccountInfo[];
  /** While true every "Reconectar" is disabled. */
  signingIn: boolean;
  onChoose(uuid: string): void;
  onRemove(uuid: string): void;
  onReconnect(): void;
}

export default function AccountList(props: AccountListProps) {
  return (
    <div class="account-list">
      <Show
        when={props.accounts.length > 0}
        fallback={<div class="account-list-empty">No tienes ninguna cuenta guardada.</div>}
      >
        <For each={props.accounts}>
          {(account) => (
            <div
              class="account-row"
              classList={{ "account-active": account.isActive }}
              data-uuid={account.uuid}
              onClick={() => props.onChoose(account.uuid)}
            >
              <img class="account-avatar" src={avatarUrl(account)} alt="Avatar" />
              <div class="account-text">
                <div class="account-name">{account.name}</div>
                <div class="account-type">{accountTypeLabel(String(account.type ?? ""))}</div>
              </div>
              <div class="account-actions" onClick={(e) => e.stopPropagation()}>
                <Show when={account.isActive}>
                  <span class="account-selected">Seleccionada</span>
                </Show>
                <Show when={account.type !== "offline"}>
                  <button
                    class="account-reconnect"
                    title="Volver a iniciar sesión para renovar la sesión"
                    disabled={props.signingIn}
                    onClick={() => props.onReconnect()}
                  >
                    Reconectar
                  </button>
                </Show>
                <button class="account-remove" title="Eliminar cuenta" onClick={() => props.onRemove(account.uuid)}>
                  ×
                </button>
              </div>
            </div>
          )}
        </For>
      </Show>
    </div>
  );
}
