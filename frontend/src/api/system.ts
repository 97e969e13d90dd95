// System information from the core.
import { invoke } from "../core/bridge";

/** Total physical memory in MiB. */
export const getSysInfo = () => invoke<number>("get_sys_info");
