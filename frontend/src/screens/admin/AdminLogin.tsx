import { signInEmail } from "../../api/server";
import AuthScreen from "./AuthScreen";

export default function AdminLogin() {
  return (
    <AuthScreen
      screen="AdminLogin"
      heading="Login to Admin"
      fields={[
        { name: "email", type: "email", placeholder: "Email" },
        { name: "password", type: "password", placeholder: "Password" },
      ]}
      button="Login"
      fallbackError="Login failed"
      redirect={(canRegister) => (canRegister === true ? "/register" : null)}
      submit={(v) => signInEmail(v.email ?? "", v.password ?? "")}
    />
  );
}
