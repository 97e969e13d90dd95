import type { AccountInfo } from "../src/api/accounts";

// An account as get_accounts answers it: Ana's active Microsoft account with
// no skin or cape, unless the test says otherwise.
export function accountInfo(fields: Partial<AccountInfo> = {}): AccountInfo {
  return {
    uuid: "u-ana",
    name: "Ana",
    type: "microsoft",
    skinUrl: null,
    skinModel: null,
    capeUrl: null,
    capes: [],
    activeCapeId: null,
    isActive: true,
    ...fields,
  };
}
