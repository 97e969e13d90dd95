// Account commands of the core.
import { invoke } from "../core/bridge";

export interface Cape {
  id: string;
  alias: string;
  url: string;
}

export interface AccountInfo {
  uuid: string;
  name: string;
  type: "microsoft" | "offline";
  skinUrl: string | null;
  skinModel: string | null;
  capeUrl: string | null;
  capes: Cape[];
  activeCapeId: string | null;
  isActive: boolean;
}

export const getAccounts = () => invoke<AccountInfo[]>("get_accounts");
export const setActiveAccount = (uuid: string) => invoke<null>("set_active_account", { uuid });
export const addOfflineAccount = (name: string) => invoke<AccountInfo>("add_offline_account", { name });
export const removeAccount = (uuid: string) => invoke<null>("remove_account", { uuid });
/** The outcome arrives as "login-success" or "login-error". */
export const startMsLogin = () => invoke<null>("start_ms_login");
export const refreshAccount = (uuid: string) => invoke<AccountInfo>("refresh_account", { uuid });
export const uploadSkin = (filePath: string, variant: string) => invoke<null>("upload_skin", { filePath, variant });
export const changeCape = (capeId: string) => invoke<null>("change_cape", { capeId });

export const LOGIN_SUCCESS = "login-success";
export const LOGIN_ERROR = "login-error";
